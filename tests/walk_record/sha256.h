/* SHA-256 of a file, for the walk record: written here so that the Windows
 * host needs no library beside the DLL it tests. */
#ifndef KESTREL_WALK_RECORD_SHA256_H
#define KESTREL_WALK_RECORD_SHA256_H

#define SHA256_HEX_SIZE 65 /* 64 hexadecimal digits and the terminator */

/* Writes the lower-case digest of the file's bytes into hex; returns 0, or
 * -1 when the file cannot be read. */
int Sha256OfFile(const char* path, char hex[SHA256_HEX_SIZE]);

#endif
