# The database service and the lecture, folder and media collections.
target_sources(app PRIVATE
    collection_schemas.h collection_schemas.cpp
    local_database.h local_database.cpp
    local_database_migrations.h local_database_migrations.cpp
    local_data_wipe_service.h local_data_wipe_service.cpp
    category_entity.h category_entity.cpp
    folder_entity.h folder_entity.cpp
    lecture_entity.h lecture_entity.cpp
    lecture_result_entity.h lecture_result_entity.cpp
    stored_texts.h
    media_upload_job_states.h media_upload_job_states.cpp
    media_upload_job_entity.h media_upload_job_entity.cpp
    media_asset_entity.h media_asset_entity.cpp
    media_asset_link_entity.h media_asset_link_entity.cpp
)
