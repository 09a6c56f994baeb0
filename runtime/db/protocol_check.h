// The write protocol's checks of its own rules (write_protocol.h) and of the lock order
// (table_locks.h). Built with ZEF_CHECK_WRITE_PROTOCOL (on in every build type but Release, so in
// the test build) a step first checks the rules it can see; a broken rule is a programming error:
// the process stops with "write protocol: <rule>" on stderr.
#pragma once

namespace rt::db {

#ifdef ZEF_CHECK_WRITE_PROTOCOL
inline constexpr bool kCheckWriteProtocol = true;
#else
inline constexpr bool kCheckWriteProtocol = false;
#endif

[[noreturn]] void writeProtocolBroken(const char* rule);

// `holds` is called only in a build with the checks.
template <class Condition>
inline void expectRule(Condition holds, const char* rule) {
  if constexpr (kCheckWriteProtocol) {
    if (!holds()) writeProtocolBroken(rule);
  }
}

}  // namespace rt::db
