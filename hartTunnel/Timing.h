#pragma once
// Every time HartTunnel waits for or measures, in milliseconds, in one table. All of them are
// read and waited through plat::g_clock, so tests run them on a virtual clock.

#include <cstdint>

namespace hart::timing {

// Wait of a queue thread for a new element, and the watchdog's scan period.
inline constexpr uint32_t kQueueWaitMs = 20;
// Poll of DisconnectResponse by the synchronous Disconnect.
inline constexpr uint32_t kDisconnectPollMs = 50;
// Poll of the master's connect, disconnect and write answers, and of DataExchangeSync.
inline constexpr uint32_t kPollMs = 100;
// Poll of the master's read answers and of the synchronous Connect; pause of DataExchangeResponse.
inline constexpr uint32_t kReadPollMs = 200;
// Pause between revoking the class object and the end of the server.
inline constexpr uint32_t kServerEndPauseMs = 1000;
// Idle time after the last object and lock are gone before the server ends.
inline constexpr uint32_t kIdleEndMs = 5000;
// Longest wait for a thread to report that it stopped.
inline constexpr uint32_t kThreadStopMs = 10000;
// Window of every poll of the master (connect, disconnect, write, read, DataExchangeSync).
inline constexpr uint32_t kPollWindowMs = 40000;
// Longest wait of the synchronous Disconnect.
inline constexpr uint32_t kDisconnectLimitMs = 80000;
// Longest wait of the synchronous Connect: the request's lifetime and a little more.
inline constexpr uint32_t kConnectLimitMs = 190000;
// Lifetime of every queued request; the watchdog answers it once it is older.
inline constexpr uint32_t kRequestLifetimeMs = 180000;

}  // namespace hart::timing
