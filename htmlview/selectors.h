// Selector matching: which rules of a document's style sheets an element
// takes.
//
// Selectors are chains of simple selectors joined by descendant
// combinators. The style walk matches them from the root down instead of
// walking up from every element: a node's progress on a rule is how many
// of the rule's ancestor selectors, the outermost first, the path from the
// root to it (itself included) holds in order, taking each as early as it
// comes. A node matches a rule when it matches the subject and its
// parent's progress is all of the others: the one answer the walk up the
// ancestors gives, without a walk up hundreds of them for each element
// and rule.
#pragma once

#include <cstdint>
#include <vector>

#include "htmlview/css.h"
#include "htmlview/dom.h"

// Whether node matches one simple selector, and the whole chain (the
// subject, and the rest among its ancestors in order).
bool SimpleMatches(const THtSimpleSelector& selector, const THtNode& node);
bool SelectorMatches(const std::vector<THtSimpleSelector>& chain, const THtNode& node);

// The rules matched along a walk of the tree from the root down, in
// document order: Matching for an element, then Descend into it before its
// children and Ascend after them.
class THtRuleMatcher {
  public:
    explicit THtRuleMatcher(std::vector<THtRule> rules);

    bool Empty() const { return rules_.empty(); }
    // The rules n matches, n lying below the elements the walk has
    // descended into: weakest first (by specificity, then order), and of
    // more than 64 only the 64 weightiest. Valid until the next call.
    const std::vector<const THtRule*>& Matching(const THtNode& n);
    void Descend(const THtNode& n);
    void Ascend() { --level_; }

  private:
    const uint8_t* ParentProgress() const;

    std::vector<THtRule> rules_;
    // Progress on each rule of the nodes on the path being walked, by
    // their depth below the root; none_ for the root's parent.
    std::vector<std::vector<uint8_t>> progress_;
    std::vector<uint8_t> none_;
    size_t level_ = 0;
    std::vector<const THtRule*> matched_; // kept to spare an allocation per element
};
