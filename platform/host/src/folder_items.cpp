/*
 * Keeps a file path as native data on each FolderItem object and answers the class's members from
 * it, asking the filesystem at the time of the read. NewFolderItem makes an item with its path
 * set, for Child, the plugin routine and MakeFolderItem alike. Reads go back through DataOf, which
 * gives an item its record on first use. InstallFolderItems has to run first, because
 * NewFolderItem dereferences the class it looks up.
 */
#include "zelk/simhost/folder_items.h"

#include <filesystem>
#include <memory>

#include "native_members.h"
#include "offered_routine.h"
#include "zelk/simhost/movies.h"
#include "zelk/simhost/strings.h"

namespace zelk::simhost {
namespace {

namespace fs = std::filesystem;

struct FolderItemData {
  std::string path;
};

// An item's data; one made with New has an empty path until the host gives one.
FolderItemData* DataOf(Host& host, void* item) {
  // ClassOf gives null for an unknown or dead object, so those are turned away together with
  // objects of other classes.
  const ClassInfo* cls = host.ClassOf(item);
  if (cls == nullptr || !cls->IsA("FolderItem")) return nullptr;
  if (host.NativeData(item) == nullptr) host.SetNativeData(item, new FolderItemData{});
  return static_cast<FolderItemData*>(host.NativeData(item));
}

void* NewFolderItem(Host& host, const std::string& path) {
  if (path.empty()) return nullptr;
  std::error_code error;
  fs::path absolute = fs::absolute(path, error);
  if (error) absolute = path;
  void* item = host.NewInstance(*host.FindClass("FolderItem"));
  // Normalising works on the text alone: "/a/./b/../c" is stored as "/a/c", symbolic links are not
  // resolved and the file need not exist. The new item carries one reference, which the caller
  // must adopt.
  host.SetNativeData(item, new FolderItemData{absolute.lexically_normal().string()});
  return item;
}

std::optional<Value> Member(Host& host, void* item, NativeCall& call) {
  const fs::path path = DataOf(host, item)->path;
  std::error_code error;
  if (Reads(call, "Path") || Reads(call, "NativePath")) {
    ExpectArguments(call, "FolderItem.Path", {});
    return Value(path.string());
  }
  if (Reads(call, "Name")) {
    ExpectArguments(call, "FolderItem.Name", {});
    return Value(path.filename().string());
  }
  if (Reads(call, "Exists")) {
    ExpectArguments(call, "FolderItem.Exists", {});
    return Value(fs::exists(path, error));
  }
  if (Reads(call, "Directory")) {
    ExpectArguments(call, "FolderItem.Directory", {});
    return Value(fs::is_directory(path, error));
  }
  // The members above also answer for an item with an empty path; from here on such an item
  // throws, whatever name was asked for.
  if (path.empty()) throw HostError("this FolderItem names no file");
  if (Reads(call, "Child")) {
    ExpectArguments(call, "FolderItem.Child(name As String)", {"String"});
    const std::string name = call.arguments[0].AsString();
    // A child's name names one item inside this folder, nothing further away.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
      return Value(Nil{});
    return Value(ObjectRef::Adopt(NewFolderItem(host, (path / name).string())));
  }
  if (Reads(call, "OpenAsMovie")) {
    ExpectArguments(call, "FolderItem.OpenAsMovie() As Movie", {});
    return Value(OpenMovie(host, path.string()));
  }
  if (Reads(call, "Delete")) {
    ExpectArguments(call, "FolderItem.Delete() As Boolean", {});
    // True only when something was removed: a missing file gives false without an error, and a
    // folder with contents gives an error.
    return Value(fs::remove(path, error) && !error);
  }
  return std::nullopt;
}

// ZELKpathFromFolderItem(item): a new string holding the native path; nil
// for nil, an item without a path, or anything but a FolderItem.
HostString PathFromFolderItem(Host& host, HostObject item) {
  const FolderItemData* data = DataOf(host, item);
  if (data == nullptr) {
    host.ReportProblem("ZELKpathFromFolderItem given " + host.NameOf(item) +
                       ", not a live FolderItem");
    return nullptr;
  }
  if (data->path.empty()) return nullptr;
  return static_cast<HostString>(NewStringObject(host, data->path, kEncodingUTF8));
}

// FolderItemFromPath(path): a new FolderItem; nil for no or an empty path.
HostObject FolderItemFromPath(Host& host, const char* path) {
  return path != nullptr ? NewFolderItem(host, path) : nullptr;
}

}  // namespace

void InstallFolderItems(Host& host) {
  host.DefineHostClass("FolderItem", 0,
                       NativeClass{.destroy =
                                       [&host](void* item) {
                                         // Host::Destroy clears the native data only after this
                                         // hook, so the record can still be found here. An item
                                         // that never got one deletes null, which does nothing.
                                         delete static_cast<FolderItemData*>(host.NativeData(item));
                                       },
                                   .member = &Member});
  OfferRecorded<abi::PathFromFolderItem, kObjectNameUnlessNil, &PathFromFolderItem>(host);
  OfferRecorded<abi::FolderItemFromPath, kText, &FolderItemFromPath>(host);
}

ObjectRef MakeFolderItem(Host& host, const std::string& path) {
  return ObjectRef::Adopt(NewFolderItem(host, path));
}

std::optional<std::string> FolderItemPath(Host& host, void* item) {
  const FolderItemData* data = DataOf(host, item);
  // No value means no live FolderItem; an item without a path gives an empty string instead.
  if (data == nullptr) return std::nullopt;
  return data->path;
}

}  // namespace zelk::simhost
