// The plug-in's own pieces of the compiler's run time (RunTimeSupport.cpp):
// what they hold per thread is given back when a thread ends and at unload.
#pragma once

namespace quorvel {

void RunTimeThreadDetach();
void RunTimeProcessDetach();  // last, after everything else of the library

} // namespace quorvel
