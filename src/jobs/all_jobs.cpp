/*
 * Wraps the four jobs as callables in one table; they are passed by position, so their order
 * matters.
 */
#include "jobs/all_jobs.h"

#include "echogram/job_sl.h"
#include "logs/log_jobs.h"

namespace sondrex {

JobTable AllJobs() {
  return JobTable{
      [](JobContext& c, int type) { JobSl(c, type); },
      [](JobContext& c) { return JobLog(c); },
      [](JobContext& c) { JobMp(c); },
      [](JobContext& c) { return JobCsv(c); },
  };
}

}  // namespace sondrex
