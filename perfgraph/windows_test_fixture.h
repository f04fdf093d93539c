// A PerfGraph installation in the test's own directory for the window
// tests: installation, data source and log directories, the program
// settings over them, the current job, and a message box recorder.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "monlog/log_file_set.h"
#include "perfgraph/job_settings.h"
#include "perfgraph/program_settings.h"
#include "platform/message_box.h"

class WindowsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The job file's whole text.
    void WriteJobFile(const std::string& text);
    std::string JobFile() const;
    // A statistics data file in the data source directory: two statistics
    // lines, or a second line without the layout.
    void WriteDataFile(const std::string& name, bool valid);
    // Describes a data file of the data source in its schema.ini.
    void RegisterData(const std::string& name);
    // Copies the shipped report definitions into the installation.
    void InstallReports();
    // Copies the shipped help file into the installation.
    void InstallHelp();

    std::string root;
    ProgramSettings program;
    JobSettings job;
    LogFileSet fileSet;
    platform::MessageBoxRecorder recorder;
};

// A statistics line of the data files (tab-separated).
extern const char kStatLine[];
