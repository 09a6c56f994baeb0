# A DBF file's layout as its header gives it, for the end-to-end scripts that read tables
# directly: the record count, header and record lengths, and each field's offset and length
# by its lower-case name.
import struct


def layout(b):
    n, hlen, rlen = struct.unpack('<IHH', b[4:12])
    fields, off, p = {}, 1, 32
    while b[p] != 0x0D:
        fields[b[p:p+11].split(b'\0')[0].decode().lower()] = (off, b[p+16])
        off += b[p+16]
        p += 32
    return n, hlen, rlen, fields
