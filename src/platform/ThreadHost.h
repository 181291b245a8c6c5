// Host services for one thread only. The station layer collects what the library shows while it
// works for a station here, so the services a host installed for its own calls are never swapped
// out under another thread.
#pragma once

class HostServices;

namespace platform {

// While it lives, GetHostServices() answers `services` on this thread, whatever is installed
// process-wide; the thread's earlier choice comes back at the end. Lives on one thread.
class ThreadHostServices {
public:
    explicit ThreadHostServices(HostServices* services);
    ~ThreadHostServices();
    ThreadHostServices(const ThreadHostServices&) = delete;
    ThreadHostServices& operator=(const ThreadHostServices&) = delete;

private:
    HostServices* previous_;
};

} // namespace platform
