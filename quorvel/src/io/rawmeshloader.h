#pragma once

#include "io/meshloader.h"

#include <iosfwd>

// The "RMSH" reader. It reads from the current input stream, which the caller
// sets before and clears after (one reader at a time, on the main thread).
namespace rmsh
{
void setStream(std::istream* stream);
void clearStream();

// The mesh on the GPU; null, with the reason in the log, for any fault of the file.
Reference<Mesh> load();
// The mesh on the CPU; never null: after a fault it holds the chunks read before it.
Reference<SoftwareMesh> loadSW();
}

// "RMSH" files, plain or (when the name contains ".rmzh") gzip-compressed.
class RAWMeshLoader : public MeshLoader
{
public:
    RAWMeshLoader();
    ~RAWMeshLoader() override;

    Reference<Mesh> load(const void* data, int size) override;
    Reference<Mesh> load(std::istream& stream) override;
    // Null without a message when the file cannot be opened.
    Reference<Mesh> load(const std::string& file) override;
    Reference<SoftwareMesh> loadSoftwareMesh(const std::string& file) override;
};
