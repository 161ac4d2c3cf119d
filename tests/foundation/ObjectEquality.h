/*
 * Compares two engine values by content, going down into arrays and dictionaries, so that tests
 * can match a value with its copy read back from text. Values of different kinds are unequal. The
 * values must not contain themselves, since the recursion has no depth limit.
 */
#pragma once

#include "platform/core/Array.h"
#include "platform/core/Bool.h"
#include "platform/core/Dictionary.h"
#include "platform/core/Float.h"
#include "platform/core/String.h"

namespace qh::test {

// Deep equality of engine values, dictionaries compared in iteration order.
inline bool objectsEqual(const Object* a, const Object* b)
{
    // Two nulls are equal and a null never equals an object; past this point both pointers can be
    // used.
    if (!a || !b)
        return a == b;
    if (a->kind() != b->kind())
        return false;
    switch (a->kind()) {
    case ObjectKind::String:
        return objectCast<String>(a)->value() == objectCast<String>(b)->value();
    case ObjectKind::Float:
        // Exact comparison without tolerance.
        return objectCast<Float>(a)->doubleValue() == objectCast<Float>(b)->doubleValue();
    case ObjectKind::Bool:
        return objectCast<Bool>(a)->value() == objectCast<Bool>(b)->value();
    case ObjectKind::Array: {
        const auto& x = objectCast<Array>(a)->items();
        const auto& y = objectCast<Array>(b)->items();
        if (x.size() != y.size())
            return false;
        for (size_t i = 0; i < x.size(); ++i) {
            if (!objectsEqual(x[i].get(), y[i].get()))
                return false;
        }
        return true;
    }
    case ObjectKind::Dictionary: {
        const auto* x = objectCast<Dictionary>(a);
        const auto* y = objectCast<Dictionary>(b);
        if (x->count() != y->count())
            return false;
        // Both dictionaries are walked in step, so the same entries in another order count as
        // different. The count check above keeps j from running past the end.
        auto j = y->begin();
        for (const auto& entry : *x) {
            if (entry.key != j->key || !objectsEqual(entry.value.get(), j->value.get()))
                return false;
            ++j;
        }
        return true;
    }
    // No contents are known for this kind, so only the same object is equal to itself.
    case ObjectKind::Other:
        return a == b;
    }
    return false;
}

} // namespace qh::test
