#pragma once

#include "core/reference.h"

#include <initializer_list>
#include <string>
#include <utility>

class Mesh;
class Node;
class Program;
class VertexArrayObjectBuilder;

// The lookups and nodes the parts' scene construction is made of. The
// lookups log under owner, the caller's name (e.g. "Intro::createScene()").

// A program sampler and the registered texture it reads.
typedef std::pair<const char*, const char*> SamplerPair;

// A registered program; null, with a log line, when the content list lacks it.
Reference<Program> findPartProgram(const char* name, const char* owner);
// A registered mesh with at least minimumBins index bins; null, with a log
// line, when it is missing or has fewer.
Reference<Mesh> findPartMesh(const char* name, int minimumBins, const char* owner);

// A material: the program's samplers mapped to textures by name.
Reference<Node> createMaterialNode(const Reference<Program>& program, std::initializer_list<SamplerPair> samplers,
                                   unsigned passMask = 0);
// The three-sampler material of the lit programs: "diffuse", "specular" and
// "bump" reading name-diffuse, name-specular and name-dot3.
Reference<Node> createSurfaceMaterialNode(const Reference<Program>& program, const std::string& name,
                                          unsigned passMask = 0);
// The whole mesh as a vertex array for the builder's program.
Reference<Node> createModelNode(VertexArrayObjectBuilder& builder, const Reference<Mesh>& mesh, unsigned passMask = 0);
// The same for program.
Reference<Node> createModelNode(const Reference<Program>& program, const Reference<Mesh>& mesh, unsigned passMask = 0);
// One index bin of the model above it.
Reference<Node> createSubModelNode(const Reference<Mesh>& mesh, int bin, unsigned passMask = 0);
