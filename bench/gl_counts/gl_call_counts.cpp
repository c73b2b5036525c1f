// An OpenGL library for the frame benchmarks that counts what a frame asks of the driver. SDL
// loads it in place of libGL when SDL_OPENGL_LIBRARY names it: every GLX function comes from
// the real libGL below it, and the functions that SDL's renderer looks up through
// glXGetProcAddress come back wrapped where a count is kept: program switches, texturing
// switched on or off, draw calls and the vertices they draw.
#include <dlfcn.h>

#include <atomic>
#include <cstdint>
#include <cstring>

#include "bench/gl_counts/gl_call_counts.h"

namespace {

using GLenum = unsigned int;
using GLint = int;
using GLsizei = int;
using GLhandle = unsigned int;
using AnyFunction = void (*)();

constexpr GLenum kTexture2d = 0x0DE1;
constexpr GLenum kTextureRectangle = 0x84F5;

std::atomic<uint64_t> programSwitches{0};
std::atomic<uint64_t> texturingSwitches{0};
std::atomic<uint64_t> drawCalls{0};
std::atomic<uint64_t> vertices{0};

void* realLibrary() {
    static void* const library = dlopen("libGL.so.1", RTLD_NOW | RTLD_GLOBAL);
    return library;
}

AnyFunction realFunction(const char* name) {
    using GetProcAddress = AnyFunction (*)(const unsigned char*);
    static const auto getProcAddress =
        reinterpret_cast<GetProcAddress>(dlsym(realLibrary(), "glXGetProcAddressARB"));
    return getProcAddress ? getProcAddress(reinterpret_cast<const unsigned char*>(name)) : nullptr;
}

template <typename Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(realFunction(name));
}

void useProgram(GLhandle program) {
    static const auto next = real<void (*)(GLhandle)>("glUseProgramObjectARB");
    ++programSwitches;
    next(program);
}

void useProgramCore(GLhandle program) {
    static const auto next = real<void (*)(GLhandle)>("glUseProgram");
    ++programSwitches;
    next(program);
}

void enable(GLenum capability) {
    static const auto next = real<void (*)(GLenum)>("glEnable");
    if (capability == kTexture2d || capability == kTextureRectangle) ++texturingSwitches;
    next(capability);
}

void disable(GLenum capability) {
    static const auto next = real<void (*)(GLenum)>("glDisable");
    if (capability == kTexture2d || capability == kTextureRectangle) ++texturingSwitches;
    next(capability);
}

void drawArrays(GLenum mode, GLint first, GLsizei count) {
    static const auto next = real<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
    ++drawCalls;
    vertices += static_cast<uint64_t>(count);
    next(mode, first, count);
}

AnyFunction wrapped(const char* name) {
    if (std::strcmp(name, "glUseProgramObjectARB") == 0) {
        return reinterpret_cast<AnyFunction>(&useProgram);
    }
    if (std::strcmp(name, "glUseProgram") == 0)
        return reinterpret_cast<AnyFunction>(&useProgramCore);
    if (std::strcmp(name, "glEnable") == 0) return reinterpret_cast<AnyFunction>(&enable);
    if (std::strcmp(name, "glDisable") == 0) return reinterpret_cast<AnyFunction>(&disable);
    if (std::strcmp(name, "glDrawArrays") == 0) return reinterpret_cast<AnyFunction>(&drawArrays);
    return realFunction(name);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) AnyFunction glXGetProcAddressARB(const unsigned char* name) {
    return wrapped(reinterpret_cast<const char*>(name));
}

__attribute__((visibility("default"))) AnyFunction glXGetProcAddress(const unsigned char* name) {
    return wrapped(reinterpret_cast<const char*>(name));
}

__attribute__((visibility("default"))) void qxGlCallCounts(QxGlCallCounts* counts) {
    counts->programSwitches = programSwitches.load();
    counts->texturingSwitches = texturingSwitches.load();
    counts->drawCalls = drawCalls.load();
    counts->vertices = vertices.load();
}
}
