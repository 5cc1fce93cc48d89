#include <deferred/geometry_dot3.vert>
