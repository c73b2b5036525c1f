#pragma once
// How the C library's heap treats the memory the program frees.

namespace platform {

// Linux (glibc's heap): keeps freed heap memory in the process instead of handing it back to
// the kernel at once, and serves blocks of up to 8 MiB from the heap rather than from fresh
// mappings. The OpenGL driver (Mesa's llvmpipe) allocates about 2 MiB of scene memory in
// every present and frees it again; by default the heap returned that memory every frame and
// the next frame faulted it in anew, page by page, with a TLB flush on every core that runs
// one of the driver's threads. Called once, first thing at start-up.
void keepFreedHeapMemory();

}  // namespace platform
