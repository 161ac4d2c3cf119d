/*
 * Declares the core types for headers that need only pointers or references.
 */
#pragma once

namespace qh {
class Ref;
template<typename T>
class RefPtr;
class Object;
class String;
class Float;
class Bool;
class Array;
class Dictionary;
class Clock;
class Random;
} // namespace qh
