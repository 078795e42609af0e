#include "textio/file_failures.h"

#include <gtest/gtest.h>

namespace textio {
namespace {

using platform::FileError;

// The same refusal is a different failure by what was being done: a missing file is "File not
// found" to a load and "Path not found" to a save, a full disk is "Disk full" only once bytes go.
TEST(FileFailure, DependsOnTheOperation) {
  struct Case {
    FileError error;
    FileOperation operation;
    Failure failure;
  };
  const Case cases[] = {
      {FileError::NotFound, FileOperation::OpenForOutput, Failure::PathNotFound},
      {FileError::NotFound, FileOperation::OpenForInput, Failure::FileNotFound},
      {FileError::NotFound, FileOperation::Transfer, Failure::PathFileAccessError},
      {FileError::NotFound, FileOperation::Any, Failure::FileNotFound},
      {FileError::PathNotFound, FileOperation::OpenForInput, Failure::PathNotFound},
      {FileError::PathNotFound, FileOperation::Transfer, Failure::PathFileAccessError},
      {FileError::NoSpace, FileOperation::OpenForOutput, Failure::TooManyFiles},
      {FileError::NoSpace, FileOperation::Transfer, Failure::DiskFull},
      {FileError::NoSpace, FileOperation::Any, Failure::DiskFull},
      {FileError::NoMoreFiles, FileOperation::OpenForInput, Failure::FileNotFound},
      {FileError::NoMoreFiles, FileOperation::Any, Failure::TooManyFiles},
      {FileError::Refused, FileOperation::OpenForOutput, Failure::TooManyFiles},
      {FileError::Refused, FileOperation::Any, Failure::PathFileAccessError},
      {FileError::WorkingDirectoryGone, FileOperation::OpenForOutput, Failure::PathFileAccessError},
      {FileError::WorkingDirectoryGone, FileOperation::OpenForInput, Failure::FileNotFound},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fileFailure(c.error, c.operation), c.failure)
        << "error " << static_cast<int>(c.error) << ", operation " << static_cast<int>(c.operation);
}

// Some refusals are the same failure whatever was being done.
TEST(FileFailure, SomeRefusalsMeanOneThing) {
  for (FileOperation operation : {FileOperation::OpenForOutput, FileOperation::OpenForInput, FileOperation::Transfer,
                                  FileOperation::Any}) {
    EXPECT_EQ(fileFailure(FileError::AccessDenied, operation), Failure::PathFileAccessError);
    EXPECT_EQ(fileFailure(FileError::Locked, operation), Failure::PermissionDenied);
    EXPECT_EQ(fileFailure(FileError::ReadOnly, operation), Failure::PermissionDenied);
    EXPECT_EQ(fileFailure(FileError::DeviceError, operation), Failure::DeviceIoError);
  }
}

}  // namespace
}  // namespace textio
