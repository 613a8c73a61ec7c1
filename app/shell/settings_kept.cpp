#include "settings_kept.h"

#include <unordered_map>

namespace {

bool isElement(mxml_node_t *node)
{
    return node && mxmlGetType(node) == MXML_ELEMENT;
}

} // namespace

SettingsKept::~SettingsKept() { DeleteTakenOut(); }

void SettingsKept::Take(mxml_node_t *top)
{
    elements_.clear();
    DeleteTakenOut();
    for (mxml_node_t *n = top; n; n = mxmlWalkNext(n, top, MXML_DESCEND)) {
        if (!isElement(n))
            continue;
        Element e{n, {}, {}};
        int count = mxmlElementGetAttrCount(n);
        for (int i = 0; i < count; ++i) {
            const char *name = nullptr;
            const char *value = mxmlElementGetAttrByIndex(n, i, &name);
            if (name)
                e.attrs.emplace_back(name, value ? value : "");
        }
        for (mxml_node_t *c = mxmlGetFirstChild(n); c; c = mxmlGetNextSibling(c))
            e.children.push_back(c);
        elements_.push_back(std::move(e));
    }
}

void SettingsKept::Restore()
{
    // Whose child each remembered node was.
    std::unordered_map<mxml_node_t *, mxml_node_t *> parentOf;
    for (const Element &e : elements_)
        for (mxml_node_t *c : e.children)
            parentOf[c] = e.node;
    auto keptUnder = [&parentOf](mxml_node_t *child, mxml_node_t *parent) {
        auto it = parentOf.find(child);
        return it != parentOf.end() && it->second == parent;
    };

    // Every remembered child back under its element, in its order, before
    // anything is deleted: no remembered node is left inside a node about
    // to go. Children already in their order are not touched.
    for (const Element &e : elements_) {
        std::vector<mxml_node_t *> now;
        for (mxml_node_t *c = mxmlGetFirstChild(e.node); c; c = mxmlGetNextSibling(c))
            if (keptUnder(c, e.node))
                now.push_back(c);
        if (now == e.children)
            continue;
        for (mxml_node_t *c : e.children) {
            mxmlRemove(c);
            mxmlAdd(e.node, MXML_ADD_AFTER, MXML_ADD_TO_PARENT, c);
        }
    }

    for (const Element &e : elements_) {
        // Nodes made since.
        std::vector<mxml_node_t *> added;
        for (mxml_node_t *c = mxmlGetFirstChild(e.node); c; c = mxmlGetNextSibling(c))
            if (!keptUnder(c, e.node))
                added.push_back(c);
        for (mxml_node_t *c : added)
            mxmlDelete(c);

        // Attributes: those added since go, the others take their values
        // back (an unchanged one is left alone).
        std::vector<std::string> extra;
        int count = mxmlElementGetAttrCount(e.node);
        for (int i = 0; i < count; ++i) {
            const char *name = nullptr;
            mxmlElementGetAttrByIndex(e.node, i, &name);
            if (!name)
                continue;
            bool kept = false;
            for (const auto &a : e.attrs)
                kept = kept || a.first == name;
            if (!kept)
                extra.emplace_back(name);
        }
        for (const std::string &name : extra)
            mxmlElementDeleteAttr(e.node, name.c_str());
        for (const auto &a : e.attrs) {
            const char *now = mxmlElementGetAttr(e.node, a.first.c_str());
            if (!now || a.second != now)
                mxmlElementSetAttr(e.node, a.first.c_str(), a.second.c_str());
        }
        // One deleted since came back at the end: from the first out of
        // place on, they are set again in their order.
        size_t first = 0;
        for (; first < e.attrs.size(); ++first) {
            const char *name = nullptr;
            mxmlElementGetAttrByIndex(e.node, static_cast<int>(first), &name);
            if (!name || e.attrs[first].first != name)
                break;
        }
        for (size_t i = first; i < e.attrs.size(); ++i)
            mxmlElementDeleteAttr(e.node, e.attrs[i].first.c_str());
        for (size_t i = first; i < e.attrs.size(); ++i)
            mxmlElementSetAttr(e.node, e.attrs[i].first.c_str(), e.attrs[i].second.c_str());
    }
    // Taken out and not put back: made since the file was written.
    DeleteTakenOut();
}

void SettingsKept::TakeOut(mxml_node_t *element)
{
    if (!isElement(element) || !mxmlGetParent(element))
        return;
    mxmlRemove(element);
    takenOut_.push_back(element);
}

void SettingsKept::Forget()
{
    elements_.clear();
    DeleteTakenOut();
}

void SettingsKept::DeleteTakenOut()
{
    // One put back into the tree (a Restore) belongs to the tree again.
    for (mxml_node_t *n : takenOut_)
        if (!mxmlGetParent(n))
            mxmlDelete(n);
    takenOut_.clear();
}
