// A VapourSynth script's view of the plugin, for the tests: a core of the
// minimal host with the built plugin loaded, calls of its functions with
// arguments given as Python gives them, and what comes back.
#ifndef VELOCITOR_TESTS_PLUGIN_VS_VS_SESSION_H
#define VELOCITOR_TESTS_PLUGIN_VS_VS_SESSION_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "velocitor/minimal_vs_host.h"

namespace vstest {

inline constexpr char kPluginPath[] = VELOCITOR_VS_PLUGIN_PATH;

// An argument value as a script hands it over: an int, a float, a string or
// a list of numbers (for an array argument; an empty list gives the key no
// values). Like Python's bindings, Call converts an int for a float argument
// to a double, and a float for an int argument to its integer part.
using Value = std::variant<std::int64_t, double, std::string, std::vector<double>>;
using Arguments = std::vector<std::pair<std::string, Value>>;

// A node reference owned by the test.
class Node {
public:
    Node() = default;
    explicit Node(VSNode* node) : node_(node) {}
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    Node(Node&& other) noexcept : node_(std::exchange(other.node_, nullptr)) {}
    Node& operator=(Node&& other) noexcept {
        std::swap(node_, other.node_);
        return *this;
    }
    ~Node() { minivs::Api()->freeNode(node_); }
    VSNode* get() const { return node_; }
    explicit operator bool() const { return node_ != nullptr; }

private:
    VSNode* node_ = nullptr;
};

// A frame reference owned by the test.
class Frame {
public:
    Frame() = default;
    explicit Frame(const VSFrame* frame) : frame_(frame) {}
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    Frame(Frame&& other) noexcept : frame_(std::exchange(other.frame_, nullptr)) {}
    Frame& operator=(Frame&& other) noexcept {
        std::swap(frame_, other.frame_);
        return *this;
    }
    ~Frame() { minivs::Api()->freeFrame(frame_); }
    const VSFrame* get() const { return frame_; }
    explicit operator bool() const { return frame_ != nullptr; }

private:
    const VSFrame* frame_ = nullptr;
};

// A frame property's values, of the key's one type (text for data).
using PropertyValues = std::variant<std::vector<std::int64_t>, std::vector<double>, std::vector<std::string>>;
std::map<std::string, PropertyValues> PropertiesOf(const VSFrame* frame);

class Session {
public:
    // A core with the plugin loaded from kPluginPath (a test failure when
    // it does not load).
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    VSCore* Core() const { return core_; }
    VSPlugin* Plugin() const;

    struct Result {
        Node clip;
        std::optional<std::string> error;
    };
    // core.velocitor.<function>(clip, [video,] **arguments).
    Result Call(const std::string& function, VSNode* clip, VSNode* video, const Arguments& arguments) const;
    // The same with the map built by the caller.
    Result Invoke(const std::string& function, const VSMap* arguments) const;

    // Frame n of `node`, or the error that stopped it.
    struct Got {
        Frame frame;
        std::string error;
    };
    Got GetFrame(VSNode* node, int n) const;

private:
    VSCore* core_;
};

// All samples of channel `channel` of an audio node from `first` on,
// `count` of them, bytes as the frames hold them (an error stops it and
// is returned).
struct Samples {
    std::vector<std::uint8_t> bytes;
    std::string error;
};
Samples ReadChannel(const Session& session, VSNode* audio, int channel, std::int64_t first, std::int64_t count);

}  // namespace vstest

#endif  // VELOCITOR_TESTS_PLUGIN_VS_VS_SESSION_H
