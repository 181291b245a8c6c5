// The typed-value error convention: one debug trace line, then an int exception.
#pragma once

namespace variant_error {

// Writes "BaseClass\CVariant(<line>) : CVariant class Error , <signature>, <reason>.\n" to the
// host's debug trace. The reason follows from the code.
void Trace(int code, const char* signature, int line);
// Trace, then throw the code as an int.
[[noreturn]] void Raise(int code, const char* signature, int line);

} // namespace variant_error
