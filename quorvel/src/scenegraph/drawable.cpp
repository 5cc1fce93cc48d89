/*
 * Constructs the drawable node base with the NT_DRAWABLE type and leaves the drawing to
 * subclasses.
 */
#include "scenegraph/drawable.h"

Drawable::Drawable() : Node(NT_DRAWABLE) {}

Drawable::~Drawable() {}
