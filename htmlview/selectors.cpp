// Selector matching (see selectors.h).
#include "htmlview/selectors.h"

#include <algorithm>
#include <utility>

#include "htmlview/tokenizer.h"

namespace {

bool HasClass(const THtNode& n, const std::string& cls) {
    const std::string* v = n.Attr("class");
    if (!v) return false;
    size_t i = 0;
    while (i < v->size()) {
        while (i < v->size() && IsHtmlSpace((*v)[i]))
            ++i;
        size_t st = i;
        while (i < v->size() && !IsHtmlSpace((*v)[i]))
            ++i;
        if (i > st && v->compare(st, i - st, cls) == 0 && i - st == cls.size()) return true;
    }
    return false;
}

} // namespace

bool SimpleMatches(const THtSimpleSelector& s, const THtNode& n) {
    if (n.Type != THtNode::nkElement) return false;
    if (!s.Tag.empty() &&
        (s.TagId != tgUnknown ? s.TagId != n.TagId : n.TagId != tgUnknown || s.Tag != n.Tag))
        return false;
    if (!s.Id.empty()) {
        const std::string* id = n.Attr("id");
        if (!id || *id != s.Id) return false;
    }
    for (const auto& c : s.Classes)
        if (!HasClass(n, c)) return false;
    if (s.LinkOnly && !(n.Is(tgA) && n.Attr("href"))) return false;
    return true;
}

bool SelectorMatches(const std::vector<THtSimpleSelector>& chain, const THtNode& node) {
    if (chain.empty() || !SimpleMatches(chain.back(), node)) return false;
    // Ancestors, greedily from the nearest (correct for descendant-only chains).
    int k = static_cast<int>(chain.size()) - 2;
    for (const THtNode* a = node.Parent; a && k >= 0; a = a->Parent)
        if (SimpleMatches(chain[static_cast<size_t>(k)], *a)) --k;
    return k < 0;
}

THtRuleMatcher::THtRuleMatcher(std::vector<THtRule> rules) : rules_(std::move(rules)) {
    none_.assign(rules_.size(), 0);
}

const uint8_t* THtRuleMatcher::ParentProgress() const {
    return level_ > 0 && !rules_.empty() ? progress_[level_ - 1].data() : none_.data();
}

void THtRuleMatcher::Descend(const THtNode& n) {
    if (!rules_.empty()) {
        if (progress_.size() <= level_) progress_.resize(level_ + 1);
        std::vector<uint8_t>& mine = progress_[level_];
        mine.resize(rules_.size());
        const uint8_t* up = ParentProgress();
        for (size_t r = 0; r < rules_.size(); ++r) {
            const std::vector<THtSimpleSelector>& chain = rules_[r].Chain;
            uint8_t p = up[r];
            if (p + 1u < chain.size() && SimpleMatches(chain[p], n)) ++p;
            mine[r] = p;
        }
    }
    ++level_;
}

const std::vector<const THtRule*>& THtRuleMatcher::Matching(const THtNode& n) {
    std::vector<const THtRule*>& matched = matched_;
    matched.clear();
    const uint8_t* up = ParentProgress();
    for (size_t r = 0; r < rules_.size(); ++r) {
        const std::vector<THtSimpleSelector>& chain = rules_[r].Chain;
        if (up[r] + 1u == chain.size() && SimpleMatches(chain.back(), n))
            matched.push_back(&rules_[r]);
    }
    // Orders are unique, so the sort needs no stability (and no buffer).
    std::sort(matched.begin(), matched.end(), [](const THtRule* a, const THtRule* b) {
        return a->Specificity != b->Specificity ? a->Specificity < b->Specificity
                                                : a->Order < b->Order;
    });
    // Past a few dozen rules on one element only the weightiest count.
    constexpr size_t kMaxMatched = 64;
    if (matched.size() > kMaxMatched) matched.erase(matched.begin(), matched.end() - kMaxMatched);
    return matched;
}
