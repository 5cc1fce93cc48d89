#pragma once

// The engine's growable array: one block of default-constructed elements, of
// which the first `size` are in use. Storage changes only in the constructor,
// allocate, reserve and clear; filling elements never allocates.
template <typename T>
class Array
{
public:
    explicit Array(unsigned int n = 0) : data(nullptr), size(0), capacity(0), owns(false) { allocate(n, n); }
    ~Array() { clear(); }

    Array(const Array&) = delete;
    Array& operator=(const Array&) = delete;

    // Drops the old contents and allocates newCapacity default-constructed
    // elements, newSize of them in use.
    void allocate(unsigned int newSize, unsigned int newCapacity)
    {
        clear();
        data = new T[newCapacity];
        size = newSize < newCapacity ? newSize : newCapacity;
        capacity = newCapacity;
        owns = true;
    }

    bool reserve(unsigned int n)
    {
        allocate(0, n);
        return true;
    }

    // Changes the number of elements in use; false when n exceeds the capacity.
    bool setSize(unsigned int n)
    {
        if (n > capacity)
            return false;
        size = n;
        return true;
    }

    unsigned int getSize() const { return size; }
    unsigned int getCapacity() const { return capacity; }
    T* getData() { return data; }
    const T* getData() const { return data; }

    // No bounds check.
    T& operator[](int i) { return data[i]; }
    const T& operator[](int i) const { return data[i]; }

    void clear()
    {
        if (data && owns)
            delete[] data;
        data = nullptr;
        size = 0;
        capacity = 0;
        owns = false;
    }

private:
    T* data;
    unsigned int size;
    unsigned int capacity;
    bool owns;
};
