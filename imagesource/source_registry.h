#pragma once

// The registry of the process's image sources, so that an unexpected end of the process can stop
// every frame delivery first.

#include <chrono>

namespace zor_imagesource {

class imagesource_base;

// The image sources of the process, so that an end of the process that comes from elsewhere (a
// library calling exit() while cameras stream) can stop every delivery before the objects the
// frames go to are torn down under the streaming threads.
//
// A source adds itself when it is constructed and removes itself first thing in its destructor.
// Any thread.
void register_source(imagesource_base* source);
void unregister_source(imagesource_base* source);

// Calls stop() of every registered source that delivers frames, on a thread of its own, and waits
// up to the limit for it to finish; failures of single sources are logged and the others still
// stop. False when the stops did not finish in time (a source's delivery is stuck, for instance
// waiting for the thread that is ending the process): the caller must then end the process without
// running anything the deliveries might still reach. While it runs, sources are not destroyed.
bool stop_all_sources(std::chrono::milliseconds limit);

} // namespace zor_imagesource
