// A real terminal for whole-program tests: a private tmux server (its own
// socket, no user configuration) with one detached session, driven by keys
// and read back with capture-pane. The server goes with the object.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

namespace tavro::e2e {

inline bool Tmux_present() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

// Polls done() every 20 ms; false when it does not hold within about
// seconds. Counted polls rather than a deadline, so that a loaded machine,
// where every poll is slow, gets more time and not less.
template <typename Done>
bool Wait_until(Done done, int seconds = 10) {
    for (int i = 0; i < seconds * 50; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

class Tmux_session {
public:
    // socket: a name of the test's own; session: the target of keys and captures.
    Tmux_session(std::string socket, std::string session)
        : socket_(std::move(socket)), session_(std::move(session)) {}
    ~Tmux_session() { Run("kill-server"); }
    Tmux_session(const Tmux_session&) = delete;
    Tmux_session& operator=(const Tmux_session&) = delete;

    // The session on an 80x25 terminal (or another size), its pane running sh script.
    int Start(const std::string& script, int columns = 80, int rows = 25) {
        return Run("new-session -d -s " + session_ + " -x " + std::to_string(columns) + " -y " +
                   std::to_string(rows) + " 'sh " + script + "'");
    }

    // A tmux command; its exit status, its output dropped.
    int Run(const std::string& args) {
        return std::system((Command(args) + " >/dev/null 2>&1").c_str());
    }
    // A tmux command's standard output.
    std::string Output(const std::string& args) {
        std::string out;
        if (std::FILE* p = ::popen((Command(args) + " 2>/dev/null").c_str(), "r")) {
            char buf[4096];
            std::size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
            ::pclose(p);
        }
        return out;
    }

    // send-keys arguments: key names, quoted text or -H and hex bytes.
    void Keys(const std::string& keys) { Run("send-keys -t " + session_ + " " + keys); }
    // resize-window arguments: -x columns -y rows.
    void Resize(const std::string& size) { Run("resize-window -t " + session_ + " " + size); }
    std::string Screen() { return Output("capture-pane -p -t " + session_); }
    // The screen with its attributes as escape sequences.
    std::string Coloured_screen() { return Output("capture-pane -p -e -t " + session_); }
    // A pane format variable (alternate_on, cursor_flag, pane_pid, ...).
    std::string Flag(const std::string& name) {
        std::string v = Output("display-message -p -t " + session_ + " '#{" + name + "}'");
        while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
        return v;
    }

    bool Wait_for(const std::string& text, int seconds = 10) {
        return Wait_until([&] { return Screen().find(text) != std::string::npos; }, seconds);
    }
    bool Wait_for_screen(const std::string& screen, int seconds = 10) {
        return Wait_until([&] { return Screen() == screen; }, seconds);
    }
    bool Wait_flag(const std::string& name, const std::string& value, int seconds = 10) {
        return Wait_until([&] { return Flag(name) == value; }, seconds);
    }

private:
    std::string Command(const std::string& args) const {
        return "tmux -u -f /dev/null -L " + socket_ + " " + args;
    }

    std::string socket_, session_;
};

}  // namespace tavro::e2e
