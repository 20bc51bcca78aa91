// Selectors: reading selector lists, and which rules of a document's
// style sheets an element takes.
//
// A chain is matched from its subject leftwards, as browsers match it: a
// descendant step tries the ancestors from the nearest up, a sibling step
// the earlier siblings, and a step that fails all the way up (or along)
// ends the whole match instead of trying again from further up, so that a
// chain costs no more than its length times the depth of the tree. Rules
// are filed by their subject's id, first class or tag, so an element
// tries only the rules that may pick it; and the walk down the tree keeps
// a count of the tags, ids and classes of the elements above, so a rule
// that needs an ancestor the path does not have is passed over at once.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "htmlview/css.h"
#include "htmlview/dom.h"

// The chains and specificities of a selector list ("h1, div.note > p").
// False when the list cannot be read, and its rule is then dropped whole;
// a selector that never picks an element here (:hover, ::before) is left
// out of a list that is otherwise read.
bool ParseSelectorList(std::string_view text, std::vector<std::vector<THtSimpleSelector>>& chains,
                       std::vector<int>& specificities);

// What matching needs beyond the tree: which links were followed, and
// whether the document is in quirks mode (classes and ids then match
// without regard to ASCII case).
struct THtMatchContext {
    std::function<bool(const std::string& href)> IsVisited;
    bool Quirks = false;
};

// Whether node matches one compound, and the whole chain (the subject, and
// the rest around it as the combinators say). Sibling steps read the
// element's place among its parent's children (THtNode::Index, which the
// style walk sets; SetSiblingIndexes does it for a tree).
bool SimpleMatches(const THtSimpleSelector& selector, const THtNode& node,
                   const THtMatchContext& context = {});
bool SelectorMatches(const std::vector<THtSimpleSelector>& chain, const THtNode& node,
                     const THtMatchContext& context = {});
// Sets THtNode::Index of every node below n.
void SetSiblingIndexes(THtNode& n);

// The rules matched along a walk of the tree from the root down, in
// document order: Matching for an element, then Descend into it before its
// children and Ascend after them.
class THtRuleMatcher {
  public:
    THtRuleMatcher(std::vector<THtRule> rules, THtMatchContext context);

    bool Empty() const { return rules_.empty(); }
    // The rules n matches, n lying below the elements the walk has
    // descended into: weakest first (by specificity, then order), and of
    // more than 64 only the 64 weightiest. Valid until the next call.
    const std::vector<const THtRule*>& Matching(const THtNode& n);
    void Descend(const THtNode& n);
    void Ascend();

  private:
    // A rule with the keys (tags, ids, classes) its steps above the
    // subject need among the ancestors.
    struct TFiled {
        const THtRule* Rule;
        std::vector<uint16_t> Needs;
    };
    void File(const THtRule& rule);
    void Try(const std::vector<uint32_t>& bucket, const THtNode& n);
    bool Present(const std::vector<uint16_t>& needs) const;
    void Count(const THtNode& n, int step);

    std::vector<THtRule> rules_;
    THtMatchContext context_;
    std::vector<TFiled> filed_;
    std::unordered_map<std::string, std::vector<uint32_t>> byId_, byClass_, byName_;
    std::vector<std::vector<uint32_t>> byTag_; // by tag id
    std::vector<uint32_t> any_;
    std::vector<uint16_t> ancestors_; // counts of the keys above, by key
    std::vector<const THtNode*> path_;
    std::vector<const THtRule*> matched_; // kept to spare an allocation per element
    std::vector<uint32_t> candidates_;
};
