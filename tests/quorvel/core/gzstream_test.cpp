/*
 * Tests gzofstream and gzifstream as the stream helpers use them. Data written compressed must be
 * read back byte for byte, and an uncompressed file must be read as it is. A truncated compressed
 * file must set badbit and the buffer's error flag. A path in a missing directory must fail to
 * open in either direction. The helpers at the top build and read the files with plain binary
 * fstreams.
 */
#include "core/gzstream.h"
#include "core/streamhelpers.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace
{
std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Enough data to span several buffers, with some structure to compress.
std::string payload()
{
    std::string s;
    // Cycles through 251 byte values in steps of 7, 100000 bytes in all, so it has structure to
    // compress but is not one repeated byte.
    for (int i = 0; i < 100000; ++i)
        s += static_cast<char>((i * 7) % 251);
    return s;
}
}

TEST(GzStreamTest, RoundTripOfRecordsAndBulkData)
{
    std::string dir = testsupport::makeTempDir("gzstream");
    std::string path = dir + "/params.dat";
    std::string data = payload();
    {
        gzofstream out(path.c_str());
        ASSERT_TRUE(out.is_open());
        writeTag(out, "ENVL");
        writeRaw(out, 2.5f);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        out.put('!');
        out.close();
        EXPECT_TRUE(out.good());
    }
    std::string file = readBytes(path);
    ASSERT_GE(file.size(), 2u);
    // Every gzip file starts with these two bytes, so the output was compressed rather than stored
    // plain.
    EXPECT_EQ('\x1f', file[0]);
    EXPECT_EQ('\x8b', file[1]);
    // The compressed file must also be smaller than the data written.
    EXPECT_LT(file.size(), data.size());

    gzifstream in(path.c_str());
    ASSERT_TRUE(in.is_open());
    EXPECT_TRUE(readTag(in, "ENVL"));
    float f = 0;
    EXPECT_TRUE(readRaw(in, f));
    EXPECT_EQ(2.5f, f);
    std::string back(data.size(), '\0');
    EXPECT_TRUE(in.read(&back[0], static_cast<std::streamsize>(back.size())));
    EXPECT_EQ(data, back);
    EXPECT_EQ('!', in.get());
    // One more get past the last byte returns eof; the stream ends at eof without badbit or a
    // buffer error.
    EXPECT_EQ(std::char_traits<char>::eof(), in.get());
    EXPECT_TRUE(in.eof());
    EXPECT_FALSE(in.bad());
    EXPECT_FALSE(in.rdbuf()->hasError());
}

TEST(GzStreamTest, PlainFilesReadAsTheyAre)
{
    std::string path = testsupport::makeTempDir("gzplain") + "/plain.txt";
    writeBytes(path, "LWSC\n5\n");
    gzifstream in(path.c_str());
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_EQ("LWSC", first);
    EXPECT_EQ("5", second);
}

TEST(GzStreamTest, TruncatedFileIsReported)
{
    std::string dir = testsupport::makeTempDir("gztruncated");
    std::string path = dir + "/full.dat";
    std::string data = payload();
    {
        gzofstream out(path.c_str());
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
    }
    std::string file = readBytes(path);
    // Cut inside the compressed data, and cut just before the trailer.
    for (size_t keep : {file.size() / 2, file.size() - 4})
    {
        std::string cutPath = dir + "/cut" + std::to_string(keep) + ".dat";
        writeBytes(cutPath, file.substr(0, keep));
        gzifstream in(cutPath.c_str());
        ASSERT_TRUE(in.is_open());
        std::string back(data.size(), '\0');
        // The read and the extra get together run the stream into the cut, after which both the
        // stream and its buffer must report the error.
        in.read(&back[0], static_cast<std::streamsize>(back.size()));
        in.get();
        EXPECT_TRUE(in.bad()) << keep;
        EXPECT_TRUE(in.rdbuf()->hasError()) << keep;
    }
}

TEST(GzStreamTest, MissingFileFailsToOpen)
{
    gzifstream in("no/such/dir/params.dat");
    EXPECT_FALSE(in.is_open());
    EXPECT_TRUE(in.fail());
    float f = 0;
    // A stream that failed to open makes readRaw and writeRaw return false.
    EXPECT_FALSE(readRaw(in, f));

    gzofstream out("no/such/dir/params.dat");
    EXPECT_FALSE(out.is_open());
    EXPECT_FALSE(writeRaw(out, f));
}
