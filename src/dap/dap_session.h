// One debugging session of an editor's debug adapter client: the requests,
// the run control between stops and the events, on one simulated chip. The
// caller moves the bytes (app/dap_main.cpp): it hands in each message body
// and runs slices while the program runs, so a pause is answered between two
// slices.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tavro::dap {

using Json = nlohmann::json;

class Session {
public:
    // Takes every message the session writes (responses and events).
    using Send = std::function<void(const Json&)>;

    explicit Session(Send send);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // One message body as it arrived; a body that is no request is reported
    // and the session goes on.
    void Receive(std::string_view body);
    // Bytes the framing had to skip.
    void Framing_fault(std::string_view text);

    // The simulated program runs: Run_slice runs it a little (a few
    // milliseconds at most) and sends the stop when it stops.
    bool Running() const;
    void Run_slice();

    // The client disconnected: the process may end.
    bool Ended() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace tavro::dap
