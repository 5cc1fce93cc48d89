/*
 * Constructs the grouping node with the NT_GROUP type and no other state.
 */
#include "scenegraph/group.h"

Group::Group() : Node(NT_GROUP) {}

Group::~Group() {}
