tavoni_add_test(data_service_test LABEL unit
    SOURCES entities_a_support.h local_database_fixture.h local_database_test.cpp schema_gate_test.cpp data_wipe_test.cpp
    LIBS app)

tavoni_add_test(data_entities_a_test LABEL unit
    SOURCES entities_a_support.h lecture_collections_test.cpp folder_collections_test.cpp
        upload_job_collection_test.cpp media_asset_collections_test.cpp stored_rows_a_test.cpp
    LIBS app)
