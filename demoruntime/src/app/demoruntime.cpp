// Library translation unit; the library's classes live beside it.
