// The speedscope reader: sampled profiles of a speedscope JSON document.
//
// The document is decoded as it streams (SAX) straight into compact records instead of a JSON tree, which
// would cost tens of bytes per number and per empty array of an 8 MiB file. Decoding is strict about the
// keys it reads and ignores every other key; the frame and profile limits share the decoding failure's
// message, so decoding stops as soon as either is passed. Sample contents past the document's sample limit
// are counted, not kept: the walk refuses the document before it would look at them.

#include "common/json.hpp"
#include "common/json_depth.hpp"
#include "exchange/profile_importer.hpp"
#include "exchange/profile_readers.hpp"
#include "records/incident_evidence.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <span>

namespace pv::profile_readers {
namespace {

constexpr std::string_view unsupportedDocument =
    "Supported JSON is sampled speedscope format. Firefox/samply, Instruments and native Perfetto files "
    "require "
    "conversion; they are not silently approximated.";
constexpr std::string_view invalidProfile =
    "Each profile must contain valid sampled stacks and time/arbitrary "
    "weights. Allocation and evented profiles are not supported.";
constexpr std::string_view invalidSample = "Invalid stack index, depth or weight.";
constexpr std::string_view symbolUnavailable = "Symbol unavailable";
constexpr std::string_view roleUnavailable = "Thread role unavailable";
constexpr std::string_view sampledType = "sampled";

constexpr std::size_t maximumFrames = 100'000;
constexpr std::size_t maximumProfiles = 128;
constexpr std::size_t maximumObservations = 200'000;
constexpr std::size_t maximumDepth = 512;
constexpr double maximumWeight = 1e15;
// Compared letter for letter by validHeader, so another spelling or case of a unit refuses the
// profile.
constexpr std::array<std::string_view, 5> units{"none", "seconds", "milliseconds", "microseconds",
                                                "nanoseconds"};

// An index that no frame list can have (it stands for negative and very large indices alike).
constexpr std::int32_t outOfRange = -1;

// One entry of "profiles" as decoded, not yet checked. The optionals and the two flags tell a
// missing key from an empty or zero value. The counts cover everything in the lists, while the
// vectors stop growing at the document's sample limit, so they may be indexed up to the counts
// only once that limit has been checked.
struct Profile {
    std::optional<std::string> type{};
    std::optional<std::string> name{};
    std::optional<std::string> unit{};
    std::optional<double> startValue{};
    std::optional<double> endValue{};
    bool hasSamples = false;
    bool hasWeights = false;
    // Every sample of the document's "samples" list, kept or not.
    std::size_t sampleCount = 0;
    std::size_t weightCount = 0;
    // The kept samples: sample i holds indices [sampleEnds[i-1], sampleEnds[i]). A sample longer than the
    // depth limit keeps one index more than the limit, enough to be refused.
    std::vector<std::uint32_t> sampleEnds{};
    std::vector<std::int32_t> indices{};
    std::vector<double> weights{};
};

// The flags record that a key was seen, since an empty list alone would not show it. A frame
// without a name stays in its place as an empty optional, because samples refer to frames by
// position.
struct Document {
    bool hasShared = false;
    bool hasFrames = false;
    bool hasProfiles = false;
    std::vector<std::optional<std::string>> frames{};
    std::vector<Profile> profiles{};
};

// Builds a Document from parser events; any event the schema does not allow stops the parse.
class Decoder {
public:
    Document document{};

    // nlohmann's SAX interface.
    bool null() { return scalar(Value::null); }
    bool boolean(bool) { return scalar(Value::boolean); }
    bool number_integer(std::int64_t v) { return number(Number{static_cast<double>(v), v, true}); }
    bool number_unsigned(std::uint64_t v) {
        // A value past the signed 64-bit range still serves as a weight or time, but is marked as
        // not integral, so using it as a frame index stops the parse.
        if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return number(Number{static_cast<double>(v), 0, false});
        return number(Number{static_cast<double>(v), static_cast<std::int64_t>(v), true});
    }
    bool number_float(double v, const std::string&) {
        // A whole number written with a fraction or an exponent is still that integer.
        constexpr double limit = 9223372036854775808.0; // 2^63
        // Both bounds are tested before the cast, which is undefined for a double outside the
        // integer's range. 2.0 and 2e0 give index 2, while 2.5 is no integer; -2^63 fits and 2^63
        // does not.
        const bool integral = v == std::trunc(v) && v >= -limit && v < limit;
        return number(Number{v, integral ? static_cast<std::int64_t>(v) : 0, integral});
    }
    // Inside a list the pending field is already none, because take() cleared it when the list
    // opened. A string among frames, samples or weights therefore reaches the default case and
    // stops the parse.
    bool string(std::string& v) {
        if (skipping()) return true;
        switch (take()) {
        case Field::unknown:
            return true;
        case Field::frameName:
            document.frames.back() = std::move(v);
            return true;
        case Field::profileType:
            profile().type = std::move(v);
            return true;
        case Field::profileName:
            profile().name = std::move(v);
            return true;
        case Field::profileUnit:
            profile().unit = std::move(v);
            return true;
        default:
            return false;
        }
    }
    bool binary(Json::binary_t&) { return false; }

    bool start_object(std::size_t) {
        if (skipping()) return skipInto();
        if (contexts_.empty()) {
            if (started_) return false;
            started_ = true;
            contexts_.push_back(Context::root);
            return true;
        }
        switch (contexts_.back()) {
        case Context::frames:
            // Refused before the entry is added, so the list never grows past the limit: the
            // 100,001st frame ends the parse.
            if (document.frames.size() == maximumFrames) return false;
            document.frames.emplace_back();
            contexts_.push_back(Context::frame);
            return true;
        case Context::profiles:
            if (document.profiles.size() == maximumProfiles) return false;
            startProfile();
            contexts_.push_back(Context::profile);
            return true;
        case Context::root:
        case Context::shared:
        case Context::frame:
        case Context::profile:
            switch (take()) {
            case Field::unknown:
                // The object belongs to a key that is not read; everything up to its matching end
                // is ignored.
                return skipInto();
            case Field::shared:
                document.hasShared = true;
                // A repeated "shared" key starts over, so the last one counts and must bring its
                // own "frames" list.
                document.hasFrames = false;
                document.frames.clear();
                contexts_.push_back(Context::shared);
                return true;
            default:
                return false;
            }
        default:
            return false;
        }
    }

    bool key(std::string& k) {
        if (skipping()) return true;
        // A key not matched below stays unknown, and its value is then accepted and ignored
        // whatever its type.
        pending_ = Field::unknown;
        switch (contexts_.back()) {
        case Context::root:
            if (k == "shared")
                pending_ = Field::shared;
            else if (k == "profiles")
                pending_ = Field::profiles;
            break;
        case Context::shared:
            if (k == "frames") pending_ = Field::frames;
            break;
        case Context::frame:
            if (k == "name") pending_ = Field::frameName;
            break;
        case Context::profile:
            if (k == "type")
                pending_ = Field::profileType;
            else if (k == "name")
                pending_ = Field::profileName;
            else if (k == "unit")
                pending_ = Field::profileUnit;
            else if (k == "startValue")
                pending_ = Field::startValue;
            else if (k == "endValue")
                pending_ = Field::endValue;
            else if (k == "samples")
                pending_ = Field::samples;
            else if (k == "weights")
                pending_ = Field::weights;
            break;
        default:
            return false;
        }
        return true;
    }

    bool end_object() {
        if (skipping()) return skipOut();
        const Context closing = contexts_.back();
        contexts_.pop_back();
        switch (closing) {
        case Context::root:
            // Required keys are checked when the object closes, so they may come in any order.
            return document.hasShared && document.hasProfiles;
        case Context::shared:
            return document.hasFrames;
        case Context::frame:
            return true;
        case Context::profile: {
            const Profile& p = profile();
            // Added only at the end of the profile: while it is open, its own running count is
            // added to this total separately.
            samplesBefore_ += p.sampleCount;
            if (!p.type) return false;
            // A profile of another kind (speedscope writes evented ones, with events instead of samples) is
            // a speedscope document all the same: the profile check refuses it by its type, with the text
            // that names evented profiles, rather than as a file of another format.
            if (*p.type != sampledType) return true;
            // The name is not required; a sampled profile without one gets a placeholder later.
            return p.unit && p.startValue && p.endValue && p.hasSamples && p.hasWeights;
        }
        default:
            return false;
        }
    }

    bool start_array(std::size_t) {
        if (skipping()) return skipInto();
        if (contexts_.empty()) return false;
        switch (contexts_.back()) {
        case Context::samples: {
            Profile& p = profile();
            ++p.sampleCount;
            // With 199,999 samples in earlier profiles, the first sample here is number 200,000
            // and is kept; the second is only counted.
            keepingSample_ = samplesBefore_ + p.sampleCount <= maximumObservations;
            sampleLength_ = 0;
            contexts_.push_back(Context::sample);
            return true;
        }
        case Context::root:
        case Context::shared:
        case Context::frame:
        case Context::profile:
            switch (take()) {
            case Field::unknown:
                return skipInto();
            case Field::frames:
                document.hasFrames = true;
                document.frames.clear();
                contexts_.push_back(Context::frames);
                return true;
            case Field::profiles:
                document.hasProfiles = true;
                document.profiles.clear();
                // A repeated "profiles" list replaces the earlier one, so the sample total must
                // start from zero with it.
                samplesBefore_ = 0;
                contexts_.push_back(Context::profiles);
                return true;
            case Field::samples: {
                Profile& p = profile();
                p.hasSamples = true;
                // A repeated "samples" list replaces the earlier one; the count, ends and indices
                // must be cleared together to stay in step.
                p.sampleCount = 0;
                p.sampleEnds.clear();
                p.indices.clear();
                contexts_.push_back(Context::samples);
                return true;
            }
            case Field::weights: {
                Profile& p = profile();
                p.hasWeights = true;
                p.weightCount = 0;
                p.weights.clear();
                contexts_.push_back(Context::weights);
                return true;
            }
            default:
                return false;
            }
        default:
            return false;
        }
    }

    bool end_array() {
        if (skipping()) return skipOut();
        const Context closing = contexts_.back();
        contexts_.pop_back();
        // An empty sample also records its end. The samples [4,7], [], [2] give the ends 2, 2, 3,
        // so the second one spans no indices.
        if (closing == Context::sample && keepingSample_)
            profile().sampleEnds.push_back(static_cast<std::uint32_t>(profile().indices.size()));
        return true;
    }

    // Returning false makes sax_parse report failure instead of throwing, and decode turns that
    // into the importer's own error.
    bool parse_error(std::size_t, const std::string&, const Json::exception&) { return false; }

private:
    // The places in the document where the decoder can be. A sample is one inner list of
    // "samples"; values under unknown keys have no context of their own.
    enum class Context { root, shared, frames, frame, profiles, profile, samples, sample, weights };
    // What the next value is for: none means no key is waiting, which makes a value an error in
    // most places, while unknown means the value is to be ignored.
    enum class Field {
        none,
        unknown,
        shared,
        profiles,
        frames,
        frameName,
        profileType,
        profileName,
        profileUnit,
        startValue,
        endValue,
        samples,
        weights,
    };
    enum class Value { null, boolean };
    // The integer is meaningful only when integral is true; weights and times use value and do not
    // look at the other two.
    struct Number {
        double value;
        std::int64_t integer;
        bool integral;
    };

    // The open objects and lists, innermost last. Skipped ones are not pushed, so after a skip the
    // top is still the object that held the unknown key.
    std::vector<Context> contexts_{};
    bool started_ = false;
    // The key whose value comes next in the innermost object.
    Field pending_ = Field::none;
    // Depth inside a value that is being skipped (an unknown key's object or array).
    std::size_t skipDepth_ = 0;
    // Samples of the finished profiles of the current list.
    std::size_t samplesBefore_ = 0;
    // Set when a sample opens and read for its indices and at its end, so a sample is kept or
    // dropped as a whole.
    bool keepingSample_ = false;
    std::size_t sampleLength_ = 0;

    bool skipping() const { return skipDepth_ > 0; }
    // Counts nested openings so that only the matching end resumes decoding: an unknown key's
    // {"a":[1]} takes the depth through 1, 2, 1, 0.
    bool skipInto() {
        ++skipDepth_;
        return true;
    }
    bool skipOut() {
        --skipDepth_;
        return true;
    }
    // Hands the pending field out once. Clearing it is what makes list elements find none rather
    // than the field of the list's own key.
    Field take() {
        const Field f = pending_;
        pending_ = Field::none;
        return f;
    }
    Profile& profile() { return document.profiles.back(); }
    void startProfile() { document.profiles.emplace_back(); }

    bool scalar(Value value) {
        if (skipping()) return true;
        if (contexts_.empty()) return false;
        const Context where = contexts_.back();
        if (where != Context::root && where != Context::shared && where != Context::frame &&
            where != Context::profile)
            return false; // no list here holds nulls or booleans
        switch (take()) {
        case Field::unknown:
            return true;
        case Field::frameName:
            // An absent name and null read alike.
            if (value != Value::null) return false;
            document.frames.back().reset();
            return true;
        case Field::profileName:
            if (value != Value::null) return false;
            profile().name.reset();
            return true;
        default:
            return false;
        }
    }

    // The innermost context decides the meaning: a frame index in a sample, a weight in "weights",
    // or the value of a key in an object. Numbers directly in "frames", "profiles" or "samples"
    // stop the parse.
    bool number(Number n) {
        if (skipping()) return true;
        if (contexts_.empty()) return false;
        switch (contexts_.back()) {
        case Context::sample: {
            if (!n.integral) return false;
            if (!keepingSample_) return true;
            // The length is compared before it is increased, so lengths 0 to 512 pass and 513
            // indices are stored; further ones are read and dropped. Those 513 are what the later
            // depth check sees.
            if (sampleLength_++ > maximumDepth) return true;
            // An index such as 3,000,000,000 does not fit 32 bits. It is stored as outOfRange
            // rather than refused here, so the user gets the message about an invalid sample, not
            // the one about an unsupported document.
            const bool fits = n.integer >= 0 && n.integer <= std::numeric_limits<std::int32_t>::max();
            profile().indices.push_back(fits ? static_cast<std::int32_t>(n.integer) : outOfRange);
            return true;
        }
        case Context::weights: {
            Profile& p = profile();
            ++p.weightCount;
            // Uses the same limit as the samples, so a profile that passes the count checks has a
            // stored weight for each stored sample.
            if (samplesBefore_ + p.weightCount <= maximumObservations) p.weights.push_back(n.value);
            return true;
        }
        case Context::root:
        case Context::shared:
        case Context::frame:
        case Context::profile:
            switch (take()) {
            case Field::unknown:
                return true;
            case Field::startValue:
                profile().startValue = n.value;
                return true;
            case Field::endValue:
                profile().endValue = n.value;
                return true;
            default:
                return false;
            }
        default:
            return false;
        }
    }
};

// Nesting that is too deep, broken JSON, a shape the decoder refuses and an empty profile list all
// end in the same message. The nesting check comes first, before the parser runs.
Document decode(std::string_view json) {
    try {
        pv::json::refuseDeepNesting(json);
    } catch (const JsonDecodeError&) {
        throw ProfileImportError(std::string(unsupportedDocument));
    }
    Decoder decoder;
    if (!Json::sax_parse(json.begin(), json.end(), &decoder))
        throw ProfileImportError(std::string(unsupportedDocument));
    Document document = std::move(decoder.document);
    if (document.profiles.empty()) throw ProfileImportError(std::string(unsupportedDocument));
    return document;
}

bool validHeader(const Profile& p) {
    // The type must be tested first: a profile of another type may lack a unit or times, and the
    // short circuit keeps those empty optionals from being read. Equal start and end values pass.
    return *p.type == sampledType && p.sampleCount == p.weightCount && std::isfinite(*p.startValue) &&
           std::isfinite(*p.endValue) && !(*p.endValue < *p.startValue) &&
           std::find(units.begin(), units.end(), *p.unit) != units.end();
}

} // namespace

// Decodes the whole document first, then checks and converts one profile at a time, each into one
// thread. The first bad profile throws, so no partial result is returned. All threads share one
// frame table.
ImportedProfile speedscope(std::string_view json) {
    Document document = decode(json);

    auto table = std::make_shared<StackFrameTable>();
    const auto frameCount = static_cast<std::int64_t>(document.frames.size());
    // The walk below uses a sample's index directly as a table name. The names must therefore go
    // in before the stacks, one for each frame and in document order, including frames without a
    // name.
    for (auto& name : document.frames)
        table->addName(ForegroundEvidence::clean(name ? std::string_view(*name) : symbolUnavailable));

    ImportedProfile profile;
    profile.format = std::string(ImportedProfile::speedscopeFormat);
    // A set, so that each unit is listed once and in alphabetical order.
    std::set<std::string> profileUnits;
    std::size_t observations = 0;
    for (Profile& p : document.profiles) {
        if (!validHeader(p)) throw ProfileImportError(std::string(invalidProfile));
        observations += p.sampleCount;
        // Must come before the sample loop: past this total the decoder stopped storing, and
        // indexing sampleEnds and weights by sampleCount would run beyond their ends.
        if (observations > maximumObservations) throw ProfileImportError(std::string(tooManyObservations));

        ImportedThread thread;
        thread.name = ForegroundEvidence::clean(p.name ? std::string_view(*p.name) : roleUnavailable);
        thread.isMain = isMainThreadName(thread.name);
        thread.unit = *p.unit;
        // Consecutive samples usually share their outer callers: reuse the previous stack's nodes for the
        // common prefix.
        std::vector<std::int32_t> previous;
        // Runs parallel to previous: entry d is the table node for the path from the outermost
        // frame to previous[d].
        std::vector<StackFrameTable::Node> previousNodes;
        std::uint32_t begin = 0;
        for (std::size_t i = 0; i < p.sampleCount; ++i) {
            const std::uint32_t end = p.sampleEnds[i];
            const double weight = p.weights[i];
            const std::size_t depth = end - begin;
            const std::span<const std::int32_t> sample(p.indices.data() + begin, depth);
            begin = end;
            if (!std::isfinite(weight) || weight < 0 || weight > maximumWeight || depth > maximumDepth)
                throw ProfileImportError(std::string(invalidSample));
            // Runs before zero weights are skipped, so a bad index refuses the document even in a
            // sample that would add nothing.
            for (std::int32_t index : sample)
                if (index < 0 || index >= frameCount) throw ProfileImportError(std::string(invalidSample));
            // Skipping here leaves previous and its nodes as they were, so the next sample is
            // compared with the last one that had weight.
            if (weight == 0) continue;

            // After 0, 3, 5, 8 the sample 0, 3, 6 shares two frames: the walk resumes from the
            // node of 0, 3 and adds a single node for 6.
            std::size_t shared = 0;
            while (shared < previous.size() && shared < depth && previous[shared] == sample[shared])
                ++shared;
            previous.assign(sample.begin(), sample.end());
            // Drops the nodes that belong only to the old stack; the loop below then adds one for
            // each remaining frame, which brings both lists to the same length again.
            previousNodes.resize(shared);
            // An empty sample with weight keeps none as its leaf and is still recorded as an
            // observation.
            StackFrameTable::Node leaf = shared > 0 ? previousNodes.back() : StackFrameTable::none;
            for (std::size_t d = shared; d < depth; ++d) {
                leaf = table->addNode(leaf, static_cast<StackFrameTable::Name>(sample[d]));
                previousNodes.push_back(leaf);
            }
            thread.stacks.emplace_back(table, leaf, weight);
        }
        profileUnits.insert(*p.unit);
        profile.threads.push_back(std::move(thread));
        // The profile's decoded samples are in the table now.
        p.sampleEnds = {};
        p.indices = {};
        p.weights = {};
    }
    // Profiles in seconds, milliseconds and seconds again give "milliseconds, seconds"; each
    // thread still carries its own unit.
    for (const auto& unit : profileUnits)
        profile.unit += (profile.unit.empty() ? "" : ", ") + unit;
    return profile;
}

} // namespace pv::profile_readers
