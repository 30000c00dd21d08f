// A debug adapter client as an editor runs one: the real executable with
// --dap on two pipes, messages framed by Content-Length, responses matched
// to their requests and every event kept in the order it came.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tavro::testing {

using Json = nlohmann::json;

class Dap_client {
public:
    // Generous: a loaded machine under the sanitizers is slow, and a hang
    // fails the test rather than the suite's time limit.
    static constexpr int Timeout_ms = 20000;

    explicit Dap_client(const std::string& directory = {}) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        err_path_ = "/tmp/tavro-dap-err-XXXXXX";
        const int err_fd = mkstemp(err_path_.data());
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            if (err_fd >= 0) dup2(err_fd, 2);
            close(in[1]);
            close(out[0]);
            if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(121);
            execl(TAVRO_EXE, TAVRO_EXE, "--dap", static_cast<char*>(nullptr));
            _exit(123);
        }
        if (err_fd >= 0) close(err_fd);
        close(in[0]);
        close(out[1]);
        to_ = in[1];
        from_ = out[0];
        signal(SIGPIPE, SIG_IGN);
    }

    ~Dap_client() {
        if (to_ >= 0) close(to_);
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (from_ >= 0) close(from_);
        if (!err_path_.empty()) unlink(err_path_.c_str());
    }

    // Raw bytes, for malformed input.
    void Write_raw(const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = write(to_, bytes.data() + done, bytes.size() - done);
            if (n <= 0) return;
            done += static_cast<std::size_t>(n);
        }
    }

    void Write_message(const Json& message) {
        const std::string body = message.dump();
        Write_raw("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    }

    int Send(const std::string& command, const Json& arguments = Json()) {
        Json m{{"seq", next_seq_}, {"type", "request"}, {"command", command}};
        if (!arguments.is_null()) m["arguments"] = arguments;
        Write_message(m);
        return next_seq_++;
    }

    // The response to request seq (events that come first are kept).
    Json Response(int seq) {
        for (;;) {
            for (std::size_t i = 0; i < pending_.size(); ++i) {
                if (pending_[i].value("type", "") == "response" && pending_[i].value("request_seq", -1) == seq) {
                    Json r = pending_[i];
                    pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
                    return r;
                }
            }
            if (!Read_one()) return Json();
        }
    }

    // Sends a request and returns its response.
    Json Request(const std::string& command, const Json& arguments = Json()) {
        return Response(Send(command, arguments));
    }
    // As Request, expecting success; the body.
    Json Ok(const std::string& command, const Json& arguments = Json()) {
        const Json r = Request(command, arguments);
        EXPECT_TRUE(r.value("success", false)) << command << ": " << r.dump();
        return r.value("body", Json::object());
    }

    // The next event of that name not yet taken; null at a timeout or the end.
    Json Event(const std::string& name) {
        for (;;) {
            for (std::size_t i = 0; i < pending_.size(); ++i) {
                if (pending_[i].value("type", "") == "event" && pending_[i].value("event", "") == name) {
                    Json e = pending_[i];
                    pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
                    return e;
                }
            }
            if (!Read_one()) return Json();
        }
    }

    Json Stopped() { return Event("stopped").value("body", Json::object()); }

    // What all output events of a category said so far (reads what has come).
    std::string Output(const std::string& category) {
        std::string text;
        for (const Json& m : all_) {
            if (m.value("event", "") == "output" && m["body"].value("category", "") == category)
                text += m["body"].value("output", "");
        }
        return text;
    }

    // Reads messages until pred holds for one of all so far.
    template <class Pred>
    bool Wait_for(Pred pred) {
        for (;;) {
            for (const Json& m : all_) {
                if (pred(m)) return true;
            }
            if (!Read_one()) return false;
        }
    }

    void Close_input() {
        if (to_ >= 0) close(to_);
        to_ = -1;
    }

    // Exit status once the process ended (reads and keeps what is left).
    int Wait_exit() {
        Close_input();
        while (Read_one()) {
        }
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Timeout_ms);
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) return -1;
            usleep(10000);
        }
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // Everything the process wrote on standard output, byte for byte.
    const std::string& Raw_output() const { return raw_; }
    const std::vector<Json>& Messages() const { return all_; }

private:
    // Reads one message into pending_ and all_; false at the end or a timeout.
    bool Read_one() {
        for (;;) {
            const std::size_t header_end = buffer_.find("\r\n\r\n");
            if (header_end != std::string::npos) {
                const std::size_t at = buffer_.find("Content-Length: ");
                if (at != 0) {
                    ADD_FAILURE() << "output that is no message: " << buffer_.substr(0, 200);
                    return false;
                }
                const std::size_t length = std::stoul(buffer_.substr(16, header_end - 16));
                if (buffer_.size() >= header_end + 4 + length) {
                    const Json m = Json::parse(buffer_.substr(header_end + 4, length), nullptr, false);
                    buffer_.erase(0, header_end + 4 + length);
                    if (m.is_discarded()) {
                        ADD_FAILURE() << "a message that is no JSON";
                        return false;
                    }
                    pending_.push_back(m);
                    all_.push_back(m);
                    return true;
                }
            }
            pollfd p{from_, POLLIN, 0};
            if (poll(&p, 1, Timeout_ms) <= 0) {
                ADD_FAILURE() << "no message within " << Timeout_ms << " ms";
                return false;
            }
            char chunk[65536];
            const ssize_t n = read(from_, chunk, sizeof chunk);
            if (n <= 0) return false;
            buffer_.append(chunk, static_cast<std::size_t>(n));
            raw_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
    bool exited_ = false;
    int next_seq_ = 1;
    std::string buffer_, raw_, err_path_;
    std::vector<Json> pending_, all_;
};

}  // namespace tavro::testing
