#pragma once

#include "core/reference.h"

#include <initializer_list>
#include <istream>
#include <ostream>
#include <string>

class Envelope;
class Part;

// Reads a part's settings from its compressed parameter file in the data
// folder (fileName, e.g. "intro.dat") through the part's readFromStream. A
// file that cannot be opened or read is logged under owner (the caller's
// name, e.g. "Intro::createScene()") and gives false.
bool readPartParameterFile(Part& part, const std::string& fileName, const char* owner);

// The records every parameter file starts with: the post-processing block,
// read into the part's chain, which then blurs in two passes. False when
// the block does not read, or (logged under owner, e.g.
// "Intro::readFromStream()") when the part has no chain yet.
bool readPartPostProcessing(Part& part, std::istream& stream, const char* owner);
// Writes the block back; false without a chain or when the stream fails.
bool writePartPostProcessing(Part& part, std::ostream& stream);

// Curve records in the order given, each replaced by a new envelope before
// it is read; false when one of them fails to read.
bool readCurves(std::istream& stream, std::initializer_list<Reference<Envelope>*> curves);
// False when one of them is missing or fails to write.
bool writeCurves(std::ostream& stream, std::initializer_list<const Reference<Envelope>*> curves);
