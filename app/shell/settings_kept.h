// What the settings file holds, remembered beside the tree in memory: every
// element with its attributes and its children as the last load or
// successful save left them, and the elements taken out of the tree since.
// Putting the tree back changes it in place: the elements the file holds
// keep their addresses, what was made since is deleted, what was taken out
// comes back where it was. Element texts are not remembered (the program
// writes none).
#ifndef APP_SHELL_SETTINGS_KEPT_H
#define APP_SHELL_SETTINGS_KEPT_H

#include <mxml.h>

#include <string>
#include <utility>
#include <vector>

class SettingsKept {
public:
    SettingsKept() = default;
    SettingsKept(const SettingsKept &) = delete;
    SettingsKept &operator=(const SettingsKept &) = delete;
    ~SettingsKept();

    // Remembers the tree below top (top included) as the file now holds it;
    // the elements taken out before are deleted.
    void Take(mxml_node_t *top);
    // Puts the tree back to what Take last remembered: attribute values as
    // they were, attributes and elements added since removed (deleted),
    // elements taken out put back in their places. Values left unchanged
    // keep their addresses.
    void Restore();
    // Takes the element out of its tree and holds it until the next Take,
    // Restore or Forget.
    void TakeOut(mxml_node_t *element);
    // Forgets the tree (it is about to be deleted); the elements taken out
    // are deleted.
    void Forget();

private:
    struct Element {
        mxml_node_t *node;
        std::vector<std::pair<std::string, std::string>> attrs;
        std::vector<mxml_node_t *> children; // every kind of node, in order
    };
    void DeleteTakenOut();

    std::vector<Element> elements_; // in document order, top first
    std::vector<mxml_node_t *> takenOut_;
};

#endif
