#pragma once
// Named integer constants that compare by identifier within one class.
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>

namespace Kivo::Core {

class Enumeration {
 public:
  virtual ~Enumeration() = default;

  const std::string& Name() const { return name; }
  int Id() const { return id; }

  virtual std::string ToString() const { return name; }
  // True for an object of the same concrete class with the same Id; names are not compared.
  virtual bool Equals(const Enumeration* other) const {
    return other && typeid(*other) == typeid(*this) && other->id == id;
  }
  virtual int GetHashCode() const { return id; }
  // -1, 0 or 1 by Id; a null argument is the caller's error.
  virtual int CompareTo(const Enumeration* other) const {
    if (!other) throw std::invalid_argument("Enumeration::CompareTo needs an Enumeration");
    return id < other->id ? -1 : (id > other->id ? 1 : 0);
  }
  static int AbsoluteDifference(const Enumeration& firstValue, const Enumeration& secondValue) {
    return std::abs(firstValue.id - secondValue.id);
  }

  friend bool operator==(const Enumeration& a, const Enumeration& b) { return a.Equals(&b); }

 protected:
  Enumeration(int id, std::string name) : name(std::move(name)), id(id) {}

 private:
  std::string name;
  int id;
};

class BGMEnum : public Enumeration {
 public:
  BGMEnum(int id, std::string name) : Enumeration(id, std::move(name)) {}
};

class FXEnum : public Enumeration {
 public:
  FXEnum(int id, std::string name) : Enumeration(id, std::move(name)) {}
};

}  // namespace Kivo::Core
