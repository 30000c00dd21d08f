#pragma once

namespace tavro {

const char* Program_version();

}  // namespace tavro
