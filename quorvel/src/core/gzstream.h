#pragma once

#include <istream>
#include <ostream>
#include <streambuf>
#include <zlib.h>

// A stream buffer over a zlib file: reads gzip-compressed or plain files,
// writes gzip-compressed files. It remembers a failure of zlib (a damaged or
// truncated compressed file, a failed write) for its stream to report.
class gzstreambuf : public std::streambuf
{
public:
    gzstreambuf();
    ~gzstreambuf() override;

    gzstreambuf(const gzstreambuf&) = delete;
    gzstreambuf& operator=(const gzstreambuf&) = delete;

    // mode is std::ios::in or std::ios::out (not both).
    bool open(const char* fileName, std::ios::openmode mode);
    // Flushes, closes the file; false when zlib reports an error.
    bool close();
    bool is_open() const { return m_file != nullptr; }
    bool hasError() const { return m_error; }
    // The stream whose badbit reports zlib failures.
    void setOwner(std::ios* owner) { m_owner = owner; }

protected:
    int_type underflow() override;
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    bool flushOutput();
    void checkError();

    enum
    {
        BUFFER_SIZE = 16384
    };

    gzFile m_file;
    std::ios* m_owner;
    std::ios::openmode m_mode;
    bool m_error;
    char m_buffer[BUFFER_SIZE];
};

// Input file stream over gzstreambuf. A damaged or truncated compressed file
// sets badbit when the reader reaches the damage.
class gzifstream : public std::istream
{
public:
    gzifstream();
    explicit gzifstream(const char* fileName, std::ios::openmode mode = std::ios::in);
    ~gzifstream() override;

    void open(const char* fileName, std::ios::openmode mode = std::ios::in);
    void close();
    bool is_open() const { return m_buffer.is_open(); }
    gzstreambuf* rdbuf() { return &m_buffer; }

private:
    gzstreambuf m_buffer;
};

// Output file stream writing a gzip-compressed file. A failed write or close
// sets badbit.
class gzofstream : public std::ostream
{
public:
    gzofstream();
    explicit gzofstream(const char* fileName, std::ios::openmode mode = std::ios::out);
    ~gzofstream() override;

    void open(const char* fileName, std::ios::openmode mode = std::ios::out);
    void close();
    bool is_open() const { return m_buffer.is_open(); }
    gzstreambuf* rdbuf() { return &m_buffer; }

private:
    gzstreambuf m_buffer;
};
