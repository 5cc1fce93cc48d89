// Content tools shared by the content builder and the tests.
