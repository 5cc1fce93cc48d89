/*
 * Gives controllers empty lifetime hooks, and stream methods that read and write nothing and
 * return true.
 */
#include "scenegraph/controller.h"

Controller::Controller() {}

Controller::~Controller() {}

bool Controller::readFromStream(std::istream&) { return true; }

bool Controller::writeToStream(std::ostream&) { return true; }
