/*
 * Computes a file's SHA-256 as lower-case hex without an outside library. Sha256OfFile reads the
 * file in 64 KiB chunks and passes them to Add, which gathers bytes into a 64-byte block and runs
 * Compress each time it fills. Start must come first. Finish must come last, because it writes the
 * padding and length through Add. A Sha256 struct on the caller's stack carries all state between
 * these steps.
 */
#include "sha256.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

enum { kBlockSize = 64, kDigestSize = 32, kReadSize = 65536 };

typedef struct {
  uint32_t state[8];
  uint64_t length; /* bytes hashed so far */
  unsigned char block[kBlockSize];
  /* Bytes waiting in block: 0 to 63 between calls, since a full block is compressed at once. */
  size_t filled;
} Sha256;

static const uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

/* Callers pass n between 2 and 25, never 0, where x << 32 would be undefined. */
static uint32_t Rotate(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

static void Compress(Sha256* s, const unsigned char* block) {
  uint32_t w[64];
  /* The block's bytes are read big-endian into the first 16 message words. */
  for (int i = 0; i < 16; ++i) {
    w[i] = (uint32_t)block[4 * i] << 24 | (uint32_t)block[4 * i + 1] << 16 | (uint32_t)block[4 * i + 2] << 8 |
           (uint32_t)block[4 * i + 3];
  }
  for (int i = 16; i < 64; ++i) {
    const uint32_t s0 = Rotate(w[i - 15], 7) ^ Rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const uint32_t s1 = Rotate(w[i - 2], 17) ^ Rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
    /* The sums wrap modulo 2^32 through unsigned arithmetic. */
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = s->state[0], b = s->state[1], c = s->state[2], d = s->state[3];
  uint32_t e = s->state[4], f = s->state[5], g = s->state[6], h = s->state[7];
  for (int i = 0; i < 64; ++i) {
    const uint32_t t1 = h + (Rotate(e, 6) ^ Rotate(e, 11) ^ Rotate(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
    const uint32_t t2 = (Rotate(a, 2) ^ Rotate(a, 13) ^ Rotate(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  /* The round result is added into the running state, not stored over it. */
  s->state[0] += a;
  s->state[1] += b;
  s->state[2] += c;
  s->state[3] += d;
  s->state[4] += e;
  s->state[5] += f;
  s->state[6] += g;
  s->state[7] += h;
}

static void Start(Sha256* s) {
  static const uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  memcpy(s->state, kInitial, sizeof kInitial);
  s->length = 0;
  s->filled = 0;
}

static void Add(Sha256* s, const unsigned char* bytes, size_t count) {
  /* Counted before buffering, so length also grows with the padding Finish adds. */
  s->length += count;
  while (count > 0) {
    /* Takes at most the room left: with 60 filled and 10 given, 4 are copied and compressed, then
       6 start the next block. */
    size_t take = kBlockSize - s->filled;
    if (take > count) take = count;
    memcpy(s->block + s->filled, bytes, take);
    s->filled += take;
    bytes += take;
    count -= take;
    if (s->filled == kBlockSize) {
      Compress(s, s->block);
      s->filled = 0;
    }
  }
}

/* Padding: a one bit, zeros, and the message length in bits, big-endian. */
static void Finish(Sha256* s, unsigned char digest[kDigestSize]) {
  /* Read before any padding, since each Add below raises length. */
  const uint64_t bits = s->length * 8;
  static const unsigned char kOne = 0x80;
  static const unsigned char kZero = 0;
  /* Zeros then run until 56 bytes are filled, so the 8 length bytes end a block: a 3-byte message
     gets 52 zeros, a 60-byte one 59, spilling into a second block. */
  Add(s, &kOne, 1);
  while (s->filled != kBlockSize - 8) Add(s, &kZero, 1);
  unsigned char length[8];
  for (int i = 0; i < 8; ++i) length[i] = (unsigned char)(bits >> (56 - 8 * i));
  /* This Add completes the last block, so Compress has run and filled is 0 before the state is
     read out. */
  Add(s, length, sizeof length);
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 4; ++j) digest[4 * i + j] = (unsigned char)(s->state[i] >> (24 - 8 * j));
  }
}

int Sha256OfFile(const char* path, char hex[SHA256_HEX_SIZE]) {
  /* Static, keeping 64 KiB off the stack; every call shares this one buffer. */
  static unsigned char buffer[kReadSize];
  FILE* file = fopen(path, "rb");
  if (file == NULL) return -1;
  Sha256 s;
  Start(&s);
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) Add(&s, buffer, got);
  /* A read error ends the loop just as end of file does; ferror tells them apart before the handle
     is closed. */
  const int failed = ferror(file);
  fclose(file);
  if (failed) return -1;
  unsigned char digest[kDigestSize];
  Finish(&s, digest);
  /* Each call writes two digits and a terminator that the next call overwrites; the last
     terminator lands in hex[64]. */
  for (int i = 0; i < kDigestSize; ++i) snprintf(hex + 2 * i, 3, "%02x", digest[i]);
  return 0;
}
