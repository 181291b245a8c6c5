// The caption of the message boxes the library shows about a failure: a refused test program and
// a database error reported with a caption.
#pragma once

namespace platform {

inline constexpr const char* kErrorCaption = "ZA Zizive";

} // namespace platform
