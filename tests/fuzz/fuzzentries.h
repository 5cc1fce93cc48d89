#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One reader of file bytes, driven the way the program drives it. The entry
// returns true when the reader accepted the bytes; it must never crash, hang,
// leak or allocate without bound, whatever the bytes are.
struct FuzzEntry
{
    const char* name;
    bool (*run)(const uint8_t* data, size_t size);
};

// Every entry, by target name (the folder of its corpus and regression inputs).
const std::vector<FuzzEntry>& getFuzzEntries();
// The entry of that name, or null.
const FuzzEntry* findFuzzEntry(const std::string& name);

// Writes the bytes as a file in this process's own scratch folder and returns
// its path; fileName is the name inside that folder (its extension matters to
// some readers). Aborts when the folder cannot be written: that is no fault
// of a reader.
std::string writeFuzzFile(const std::string& fileName, const uint8_t* data, size_t size);
// The scratch folder, with its final '/'.
const std::string& getFuzzFolder();

class gzifstream;
// Writes the bytes as fileName, opens that as a part's parameter file (gzip;
// plain bytes read through the same stream) and reads its post-processing
// block, as a part does before its own records. False when the file cannot be
// opened or the block is refused.
bool openParameterFile(const std::string& fileName, const uint8_t* data, size_t size, gzifstream& stream);

bool fuzzContentList(const uint8_t* data, size_t size);
bool fuzzMesh(const uint8_t* data, size_t size);
bool fuzzMeshGzip(const uint8_t* data, size_t size);
bool fuzzPng(const uint8_t* data, size_t size);
bool fuzzJpeg(const uint8_t* data, size_t size);
bool fuzzShader(const uint8_t* data, size_t size);
bool fuzzLightwaveScene(const uint8_t* data, size_t size);
bool fuzzEnvelope(const uint8_t* data, size_t size);
bool fuzzMotion(const uint8_t* data, size_t size);
bool fuzzEffectRecords(const uint8_t* data, size_t size);
bool fuzzBlitBlock(const uint8_t* data, size_t size);
bool fuzzIntroParameters(const uint8_t* data, size_t size);
bool fuzzPrepareToFightParameters(const uint8_t* data, size_t size);
bool fuzzTheSkiesParameters(const uint8_t* data, size_t size);
bool fuzzTheSentinelParameters(const uint8_t* data, size_t size);
bool fuzzTheGunParameters(const uint8_t* data, size_t size);
bool fuzzTheFightParameters(const uint8_t* data, size_t size);
bool fuzzGradient(const uint8_t* data, size_t size);
bool fuzzOutlines(const uint8_t* data, size_t size);
bool fuzzSpringSystem(const uint8_t* data, size_t size);
bool fuzzParticleSystem(const uint8_t* data, size_t size);
bool fuzzSong(const uint8_t* data, size_t size);
