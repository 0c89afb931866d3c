#pragma once

#include <lame/lame.h>

#include <memory>

// Owner of a LAME encoder, closed however the function that made it ends.
struct LameCloser {
    void operator()(lame_global_flags* flags) const { lame_close(flags); }
};

using LamePtr = std::unique_ptr<lame_global_flags, LameCloser>;
