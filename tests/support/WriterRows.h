#pragma once

// Table columns "format" (OutputFormat) and "fastExtract" (bool), with one row for each way a
// conversion writes its file: each encoder, and the AAC track copied unchanged.
void addWriterRows();
