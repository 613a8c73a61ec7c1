// The stand-in's own files (the fiscal drive's state) as a plain tree of
// values, read by nlohmann's JSON reader. It takes objects (members in file
// order), arrays, strings, whole numbers up to 2^62, true, false and null;
// nesting is limited, so a damaged file cannot exhaust the stack.
#ifndef KKTSIM_KKTJSON_H
#define KKTSIM_KKTJSON_H

#include <stdint.h>
#include <string>
#include <utility>
#include <vector>

namespace kktsim {

struct JsonValue {
    enum Type { Null, Bool, Number, String, Array, Object } type = Null;
    bool boolean = false;
    int64_t number = 0;
    std::string text; // String
    std::vector<JsonValue> items;                            // Array
    std::vector<std::pair<std::string, JsonValue>> members;  // Object, in file order

    // The member named key, or null when this is no object or has none.
    const JsonValue *Find(const std::string &key) const;
};

// Reads the members of one object of the state into their fields, the same
// way for every section of the state: a member that is absent keeps its
// field; one of the wrong kind or out of range leaves the field and records
// the first fault in why (`bad member "PREFIXkey"`, or with a bare prefix
// `PREFIXkey` alone). Each read returns false on a fault, so a reader may
// stop at the first one or read on.
class MemberReader {
public:
    enum Style { Quoted, Bare };
    MemberReader(const JsonValue &object, std::string &why, std::string prefix = std::string(),
                 Style style = Quoted)
        : o_(object), why_(why), prefix_(std::move(prefix)), style_(style)
    {
    }

    const JsonValue &Object() const { return o_; }

    template <typename T> bool Int(const char *key, T &out, int64_t lo, int64_t hi)
    {
        const JsonValue *v = o_.Find(key);
        if (!v)
            return true;
        if (v->type != JsonValue::Number || v->number < lo || v->number > hi)
            return Bad(key);
        out = static_cast<T>(v->number);
        return true;
    }
    bool Flag(const char *key, bool &out);
    // A text of at most max bytes; the default fits one frame field (4096
    // bytes of CP866, up to three UTF-8 bytes each).
    bool Text(const char *key, std::string &out, size_t max = 3 * 4096);
    // Texts with two decimals up to kMaxStored (KktAmount.h).
    bool Amount(const char *key, int64_t &out);
    bool Amounts(const char *key, int64_t *out, int n);
    // Hex digits into bytes, at most max of them.
    bool Hex(const char *key, std::string &out, size_t max);
    // An array of at most items texts of at most length bytes each, or of
    // hex texts of at most length bytes each.
    bool Texts(const char *key, std::vector<std::string> &out, size_t items, size_t length);
    bool HexTexts(const char *key, std::vector<std::string> &out, size_t items, size_t length);
    // An array of at most items objects, each a "number" (32 bits) and a
    // "body" of hex digits (at most length bytes, and some unless empty is
    // allowed), into out as entries; more(object, entry) reads what else an
    // entry has, between the two (false: it recorded the fault). Faults name
    // key, or key + ".body".
    template <class Entry, class More>
    bool NumberedBodies(const char *key, std::vector<Entry> &out, size_t items, size_t length, bool empty, More more)
    {
        const JsonValue *list = o_.Find(key);
        if (!list)
            return true;
        if (list->type != JsonValue::Array || list->items.size() > items)
            return Bad(key);
        for (const JsonValue &e : list->items) {
            Entry entry;
            MemberReader er(e, why_, prefix_, style_);
            if (e.type != JsonValue::Object || !er.Int("number", entry.number, 0, 0xFFFFFFFFll))
                return Bad(key);
            if (!more(e, entry))
                return false;
            if (!HexBody(e, entry.body, length, empty))
                return Bad(std::string(key) + ".body");
            out.push_back(entry);
        }
        return true;
    }
    // Records a fault of the member key (when none is recorded yet); false.
    bool Bad(const std::string &key);
    bool Ok() const { return why_.empty(); }

private:
    // The object's "body" of hex digits into out: false when it is missing,
    // no hex, longer than max bytes, or empty unless empty is allowed.
    static bool HexBody(const JsonValue &object, std::string &out, size_t max, bool empty);

    const JsonValue &o_;
    std::string &why_;
    std::string prefix_;
    Style style_;
};

// A section of the state, a member of its top object read with bare names
// under prefix: absent() when there is none, read(reader) for an object,
// and anything else is a fault of the section itself.
template <class Absent, class Read>
bool ReadSection(const JsonValue *member, std::string &why, const char *prefix, Absent absent, Read read)
{
    if (!member) {
        absent();
        return true;
    }
    MemberReader r(*member, why, prefix, MemberReader::Bare);
    if (member->type != JsonValue::Object)
        return r.Bad("");
    return read(r);
}

// Reads a whole document; false with the fault in error: "offset N (line L,
// column C): what" for text that is no JSON, else what the value breaks.
bool ParseJson(const std::string &text, JsonValue &out, std::string *error);

} // namespace kktsim

#endif
