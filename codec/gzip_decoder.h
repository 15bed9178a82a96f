// gzip members (RFC 1952) through the inflate implementation in use: the
// header read and checked here (its CRC-16 too, when the member has one),
// the deflate data inflated, the trailer's CRC-32 and size compared with
// what came out. One member per stream; a file of several members resets
// the decoder at each following "\x1F\x8B".
#pragma once

#include <memory>

#include "codec/inflate.h"
#include "codec/stream_decoder.h"

namespace kestrel::codec {

// nullptr when the inflater cannot be set up.
std::unique_ptr<StreamDecoder> MakeGzipDecoder();
// The same over a given implementation, so that every one can be tested.
std::unique_ptr<StreamDecoder> MakeGzipDecoder(const InflateImplementation& implementation);

}  // namespace kestrel::codec
