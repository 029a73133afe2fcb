#pragma once
// The job scheduler the large per-pixel loops of bitmaps run on. The application sets it
// once at start-up; without one the loops run on the calling thread.

namespace QEL {

class JobScheduler;

void SetBitmapScheduler(JobScheduler* scheduler);
JobScheduler* GetBitmapScheduler();

}  // namespace QEL
