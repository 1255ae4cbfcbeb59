import os
import tempfile

import dask.dataframe as dd
import pandas as pd
from dask.distributed import Client, LocalCluster

import verinum


def main():
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "catalogue.csv")
        pd.DataFrame({"isbn": ["9780441172719", "9780441172710", "978044117271", None] * 2500}).to_csv(
            path, index=False)

        # The scheduler and two worker processes on this machine; the
        # dashboard on a free port of 127.0.0.1 only.
        with LocalCluster(n_workers=2, threads_per_worker=1, host="127.0.0.1",
                          dashboard_address="127.0.0.1:0") as cluster, Client(cluster):
            books = dd.read_csv(path, dtype=str, blocksize=25_000)  # text, in several partitions
            verdicts = books["isbn"].map_partitions(verinum.check_many, "isbn13", meta=("isbn", "category"))
            print(verdicts.value_counts().compute().sort_index().to_string())


# Worker processes import this file: the work runs only in the main process.
if __name__ == "__main__":
    main()
