/*
 * Implements a zlib file stream buffer whose single 16384-byte buffer serves as the get area when
 * reading or the put area when writing. Any zlib failure sets m_error, after which reads and
 * writes refuse, and it sets badbit on the owner stream if one is set. gzifstream and gzofstream
 * each own one buffer, register themselves as its owner, and clear that link in their destructor
 * before closing.
 */
#include "core/gzstream.h"

#include <cstring>

// An empty get area makes the first read call underflow; a null put area sends writes to overflow
// or xsputn, which refuse while no file is open.
gzstreambuf::gzstreambuf() : m_file(nullptr), m_owner(nullptr), m_mode(std::ios::in), m_error(false)
{
    setg(m_buffer, m_buffer, m_buffer);
    setp(nullptr, nullptr);
}

gzstreambuf::~gzstreambuf()
{
    close();
}

bool gzstreambuf::open(const char* fileName, std::ios::openmode mode)
{
    if (m_file || !fileName)
        return false;
    bool in = (mode & std::ios::in) != 0;
    bool out = (mode & std::ios::out) != 0;
    // Asking for both directions, or for neither, is rejected.
    if (in == out)
        return false;
    m_file = gzopen(fileName, in ? "rb" : "wb");
    if (!m_file)
        return false;
    m_mode = in ? std::ios::in : std::ios::out;
    m_error = false;
    setg(m_buffer, m_buffer, m_buffer);
    if (out)
        setp(m_buffer, m_buffer + BUFFER_SIZE);
    else
        setp(nullptr, nullptr);
    return true;
}

bool gzstreambuf::close()
{
    if (!m_file)
        return false;
    bool ok = true;
    // Buffered output is compressed before gzclose, so no pending bytes are lost.
    if (m_mode == std::ios::out && !flushOutput())
        ok = false;
    int result = gzclose(m_file);
    m_file = nullptr;
    // A reader that stopped before the end of a damaged file learns of it here.
    if (result != Z_OK)
    {
        ok = false;
        m_error = true;
        if (m_owner)
            m_owner->setstate(std::ios::badbit);
    }
    setg(m_buffer, m_buffer, m_buffer);
    setp(nullptr, nullptr);
    return ok;
}

void gzstreambuf::checkError()
{
    int code = Z_OK;
    gzerror(m_file, &code);
    // Z_BUF_ERROR is zlib's "unexpected end of file" inside a compressed stream.
    if (code != Z_OK && code != Z_STREAM_END)
    {
        m_error = true;
        if (m_owner)
            m_owner->setstate(std::ios::badbit);
    }
}

gzstreambuf::int_type gzstreambuf::underflow()
{
    // Bytes still in the buffer are returned without reading the file again.
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    if (!m_file || m_mode != std::ios::in || m_error)
        return traits_type::eof();
    // A result of 0 means end of file and a negative one means failure; checkError runs first
    // because a truncated stream can end with 0 while zlib has recorded an error.
    int got = gzread(m_file, m_buffer, BUFFER_SIZE);
    if (got <= 0)
    {
        checkError();
        if (got < 0)
        {
            m_error = true;
            if (m_owner)
                m_owner->setstate(std::ios::badbit);
        }
        setg(m_buffer, m_buffer, m_buffer);
        return traits_type::eof();
    }
    setg(m_buffer, m_buffer, m_buffer + got);
    return traits_type::to_int_type(*gptr());
}

bool gzstreambuf::flushOutput()
{
    if (!m_file || m_mode != std::ios::out)
        return false;
    // The pending bytes lie between pbase and pptr.
    int pending = static_cast<int>(pptr() - pbase());
    if (pending > 0)
    {
        int written = gzwrite(m_file, pbase(), static_cast<unsigned>(pending));
        if (written != pending)
        {
            m_error = true;
            if (m_owner)
                m_owner->setstate(std::ios::badbit);
            // The put area is reset even on failure so later writes cannot run past the buffer;
            // m_error then makes overflow and xsputn refuse.
            setp(m_buffer, m_buffer + BUFFER_SIZE);
            return false;
        }
    }
    setp(m_buffer, m_buffer + BUFFER_SIZE);
    return true;
}

gzstreambuf::int_type gzstreambuf::overflow(int_type c)
{
    if (!m_file || m_mode != std::ios::out || m_error)
        return traits_type::eof();
    if (!flushOutput())
        return traits_type::eof();
    // overflow is reached when the put area is full; after the flush, c goes into the fresh
    // buffer, while an eof argument only flushes and is reported as success by not_eof.
    if (!traits_type::eq_int_type(c, traits_type::eof()))
    {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

std::streamsize gzstreambuf::xsputn(const char* s, std::streamsize n)
{
    if (!m_file || m_mode != std::ios::out || m_error)
        return 0;
    std::streamsize done = 0;
    while (done < n)
    {
        // Copies in pieces that fit the free room: 20000 bytes into an empty buffer copy 16384,
        // flush, then copy 3616. A failed flush stops the loop, so fewer than n bytes are
        // reported.
        std::streamsize room = epptr() - pptr();
        if (room == 0)
        {
            if (!flushOutput())
                break;
            continue;
        }
        std::streamsize chunk = n - done < room ? n - done : room;
        std::memcpy(pptr(), s + done, static_cast<size_t>(chunk));
        pbump(static_cast<int>(chunk));
        done += chunk;
    }
    return done;
}

int gzstreambuf::sync()
{
    // A failed flush is reported as -1; an input buffer has nothing to sync.
    if (m_mode == std::ios::out && m_file)
        return flushOutput() ? 0 : -1;
    return 0;
}

// The base is built before the member buffer exists, so it gets null and init attaches the buffer
// afterwards.
gzifstream::gzifstream() : std::istream(nullptr)
{
    m_buffer.setOwner(this);
    init(&m_buffer);
}

gzifstream::gzifstream(const char* fileName, std::ios::openmode mode) : std::istream(nullptr)
{
    m_buffer.setOwner(this);
    init(&m_buffer);
    open(fileName, mode);
}

gzifstream::~gzifstream()
{
    // No report after the stream is gone.
    m_buffer.setOwner(nullptr);
    m_buffer.close();
}

void gzifstream::open(const char* fileName, std::ios::openmode mode)
{
    // The mode is forced to input, so a mixed mode still opens for reading; success clears any
    // earlier flags, such as failbit from a failed open.
    if (!m_buffer.open(fileName, (mode & ~std::ios::out) | std::ios::in))
        setstate(std::ios::failbit);
    else
        clear();
}

void gzifstream::close()
{
    // Closing a stream that is not open also sets failbit, since close then returns false.
    if (!m_buffer.close())
        setstate(std::ios::failbit);
}

gzofstream::gzofstream() : std::ostream(nullptr)
{
    m_buffer.setOwner(this);
    init(&m_buffer);
}

gzofstream::gzofstream(const char* fileName, std::ios::openmode mode) : std::ostream(nullptr)
{
    m_buffer.setOwner(this);
    init(&m_buffer);
    open(fileName, mode);
}

gzofstream::~gzofstream()
{
    m_buffer.setOwner(nullptr);
    m_buffer.close();
}

// The mode is forced to output, and success clears earlier flags, as in gzifstream::open.
void gzofstream::open(const char* fileName, std::ios::openmode mode)
{
    if (!m_buffer.open(fileName, (mode & ~std::ios::in) | std::ios::out))
        setstate(std::ios::failbit);
    else
        clear();
}

void gzofstream::close()
{
    if (!m_buffer.close())
        setstate(std::ios::failbit);
}
