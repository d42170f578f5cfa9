// A host library opened when a run first needs it instead of linked: libjack (which brings
// libdb and libstdc++), libasound and ncursesw cost every program's start-up, in the dynamic
// loader, what a scripted run (or one without MIDI, or without a terminal) never uses. Opened
// libraries stay for the life of the process; their threads (JACK's, the ALSA input thread) may
// run until it ends.
#pragma once
#include <dlfcn.h>

#include <memory>
#include <string>

namespace vantor {

class SharedLibrary {
public:
    // `what` names the library in messages ("JACK"); `file` is the SONAME the build found and
    // `installHint` says how to get it ("install Debian's libasound2").
    SharedLibrary(const char* what, const char* file, const char* installHint)
        : what_(what), file_(file), installHint_(installHint) {}
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Opens the file; false with a one-line `why` that says what to install.
    bool open(std::string& why) {
        // RTLD_LOCAL: its names serve only the lookups here. A library another one has already
        // brought in (FluidSynth links libasound) is that same copy.
        handle_ = dlopen(file_, RTLD_NOW | RTLD_LOCAL);
        if (handle_) return true;
        const char* reason = dlerror();
        why = std::string(what_) + " cannot be loaded (" + (reason ? reason : file_) + "; " +
              installHint_ + ")";
        return false;
    }

    // `slot` set to the function or variable `name` (a variable as a pointer to it), searched
    // in the library and those it brings; false with `why` when they lack it (an older release
    // than the one built against).
    template <typename Pointer>
    bool find(const char* name, Pointer& slot, std::string& why) const {
        slot = reinterpret_cast<Pointer>(dlsym(handle_, name));
        if (slot) return true;
        why = std::string(what_) + "'s " + file_ + " has no " + name + " (" + installHint_ + ")";
        return false;
    }

private:
    const char* what_;
    const char* file_;
    const char* installHint_;
    void* handle_ = nullptr;
};

// The table `load` makes from its library, made once for the process by whichever thread asks
// first (C++ makes a local static's initialisation thread-safe) and kept; nullptr, with the
// reason in `why`, when it could not be made. One loader per kind of table.
template <typename Table>
const Table* loaded_once(std::unique_ptr<Table> (*load)(std::string&), std::string& why) {
    struct Loaded {
        std::unique_ptr<Table> table;
        std::string why;
    };
    static const Loaded loaded = [load] {
        Loaded l;
        l.table = load(l.why);
        return l;
    }();
    if (!loaded.table) why = loaded.why;
    return loaded.table.get();
}

}  // namespace vantor
