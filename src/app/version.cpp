/*
 * Puts the TAVRO_VERSION macro behind a function for the other sources.
 */
#include "app/version.h"

namespace tavro {

const char* Program_version() { return TAVRO_VERSION; }

}  // namespace tavro
